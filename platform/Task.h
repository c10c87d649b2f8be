#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// A unit of work: a move-only callable that takes nothing. Callables of up
// to kInlineSize bytes that move without throwing live inside the task, so
// handing one over allocates nothing; larger ones are kept on the heap. A
// task fills one cache line, so a queue of them hands each over in one. An
// empty task (default-made, or made from an empty std::function or a null
// function pointer) tests false and must not be called.
class Task {
public:
    static constexpr std::size_t kInlineSize = 48;

    Task() noexcept = default;

    template <typename F, typename Callable = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<Callable, Task> && std::is_invocable_v<Callable&>>>
    Task(F&& f) { // NOLINT: implicit, like std::function
        if constexpr (std::is_constructible_v<bool, const Callable&>) {
            if (!static_cast<bool>(f))
                return;
        }
        if constexpr (kFitsInline<Callable>) {
            ::new (static_cast<void*>(m_storage)) Callable(std::forward<F>(f));
            m_ops = &InlineOps<Callable>::kOps;
        } else {
            ::new (static_cast<void*>(m_storage)) Callable*(new Callable(std::forward<F>(f)));
            m_ops = &HeapOps<Callable>::kOps;
        }
    }

    Task(Task&& other) noexcept { TakeFrom(other); }
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    explicit operator bool() const noexcept { return m_ops != nullptr; }
    void operator()() { m_ops->invoke(m_storage); }

    void Reset() noexcept {
        if (m_ops) {
            m_ops->destroy(m_storage);
            m_ops = nullptr;
        }
    }

private:
    struct Ops {
        void (*invoke)(void* storage);
        void (*move)(void* from, void* to) noexcept; // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
    };

    template <typename F>
    static constexpr bool
        kFitsInline = sizeof(F) <= kInlineSize &&
                      alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    template <typename F> struct InlineOps {
        static F& Get(void* storage) { return *std::launder(static_cast<F*>(storage)); }
        static void Invoke(void* storage) { Get(storage)(); }
        static void Move(void* from, void* to) noexcept {
            ::new (to) F(std::move(Get(from)));
            Get(from).~F();
        }
        static void Destroy(void* storage) noexcept { Get(storage).~F(); }
        static constexpr Ops kOps{Invoke, Move, Destroy};
    };

    template <typename F> struct HeapOps {
        static F*& Get(void* storage) { return *std::launder(static_cast<F**>(storage)); }
        static void Invoke(void* storage) { (*Get(storage))(); }
        static void Move(void* from, void* to) noexcept { ::new (to) F*(Get(from)); }
        static void Destroy(void* storage) noexcept { delete Get(storage); }
        static constexpr Ops kOps{Invoke, Move, Destroy};
    };

    void TakeFrom(Task& other) noexcept {
        if (other.m_ops) {
            other.m_ops->move(other.m_storage, m_storage);
            m_ops = other.m_ops;
            other.m_ops = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char m_storage[kInlineSize];
    const Ops* m_ops = nullptr;
};

static_assert(sizeof(Task) <= 64, "a queued task fits one cache line");

} // namespace platform
