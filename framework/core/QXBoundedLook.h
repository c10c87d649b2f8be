#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A look at outside data that may never come back: a folder or a database on
// a network share whose server went away, where the call waits in the kernel
// and no stop reaches it. Each look runs on a worker of the thread service,
// which it holds for as long as it waits, and its answer comes back on the
// UI thread.
//
// Asks are keyed by what they look at (a folder's path, a client's
// database):
// - an ask joins a look of its key that has waited less than `holdFor`;
// - once every look of its key has waited longer, an ask starts a look of
//   its own (the share may answer by now, or another one may have been
//   mounted in its place), unless `mostLooks` of that key still wait: then
//   it joins them, so the threads one dead share holds stay bounded;
// - whichever look of a key answers first answers every ask of that key
//   that waits then, the oldest too; a look that answers later answers the
//   asks that came since.
struct QXLookBounds {
    std::chrono::milliseconds holdFor{3000};
    std::size_t mostLooks = 4;
};

// The looks under way, by key, and the asks that wait for them; answers of
// any type, held as they came. UI thread only.
class QXKeyedLooks {
public:
    using Answer = std::shared_ptr<const void>;
    using Look = std::function<Answer()>;
    using Answered = std::function<void(const Answer&)>;

    explicit QXKeyedLooks(QXLookBounds bounds);
    ~QXKeyedLooks();
    QXKeyedLooks(const QXKeyedLooks&) = delete;
    QXKeyedLooks& operator=(const QXKeyedLooks&) = delete;

    // See QXBoundedLook::Ask.
    bool Ask(const std::wstring& key, Look look, Answered answered);
    // How many looks of `key` are under way.
    std::size_t LooksUnderWay(const std::wstring& key) const;

private:
    struct State;
    class Worker;
    std::shared_ptr<State> m_state;
};

// The bounded look with answers of type `Answer`. UI thread only.
template <typename Answer> class QXBoundedLook {
public:
    explicit QXBoundedLook(QXLookBounds bounds = {}) : m_looks(bounds) {}

    // Asks for the answer of `look` at `key`: `look` runs on a worker
    // unless the ask joins a look under way (above), and `answered` is
    // called on the UI thread with the answer of the look that answered the
    // ask. False, and nothing is called, when no worker can look. An
    // `answered` that can outlive its target holds it weakly.
    bool Ask(const std::wstring& key, std::function<Answer()> look,
             std::function<void(const Answer&)> answered) {
        return m_looks.Ask(
            key,
            [look = std::move(look)]() -> QXKeyedLooks::Answer {
                return std::make_shared<const Answer>(look());
            },
            [answered = std::move(answered)](const QXKeyedLooks::Answer& answer) {
                answered(*static_cast<const Answer*>(answer.get()));
            });
    }
    std::size_t LooksUnderWay(const std::wstring& key) const { return m_looks.LooksUnderWay(key); }

private:
    QXKeyedLooks m_looks;
};
