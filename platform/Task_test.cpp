#include "platform/Task.h"

#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Counts the live copies of a callable and the runs of any of them.
struct Tally {
    int live = 0;
    int runs = 0;
};

template <size_t Padding> struct Counted {
    explicit Counted(Tally& tally) : tally(&tally) { ++tally.live; }
    Counted(Counted&& other) noexcept : tally(other.tally) { ++tally->live; }
    Counted(const Counted& other) : tally(other.tally) { ++tally->live; }
    ~Counted() { --tally->live; }
    void operator()() { ++tally->runs; }
    Tally* tally;
    std::array<char, Padding> padding{};
};

// Small callables live inside the task and big ones on the heap; either
// way a task runs its callable, moves it along and destroys it once.
template <typename Callable> void RunsMovesAndDestroysOnce() {
    Tally tally;
    {
        platform::Task task{Callable(tally)};
        EXPECT_EQ(tally.live, 1);
        platform::Task moved(std::move(task));
        EXPECT_FALSE(task);
        platform::Task assigned;
        assigned = std::move(moved);
        ASSERT_TRUE(assigned);
        assigned();
        assigned();
        EXPECT_EQ(tally.runs, 2);
        EXPECT_EQ(tally.live, 1);
        assigned = platform::Task([] {}); // the callable before goes
        EXPECT_EQ(tally.live, 0);
        platform::Task again{Callable(tally)};
        again.Reset();
        EXPECT_EQ(tally.live, 0);
        platform::Task kept{Callable(tally)};
    }
    EXPECT_EQ(tally.live, 0);
}

TEST(TaskTest, InlineAndHeapCallablesRunMoveAndAreDestroyedOnce) {
    static_assert(sizeof(Counted<8>) <= platform::Task::kInlineSize);
    static_assert(sizeof(Counted<200>) > platform::Task::kInlineSize);
    RunsMovesAndDestroysOnce<Counted<8>>();
    RunsMovesAndDestroysOnce<Counted<200>>();
}

TEST(TaskTest, EmptyCallablesMakeEmptyTasks) {
    EXPECT_FALSE(platform::Task());
    EXPECT_FALSE(platform::Task(std::function<void()>()));
    void (*none)() = nullptr;
    EXPECT_FALSE(platform::Task(none));
    int ran = 0;
    platform::Task wrapped(std::function<int()>([&] { return ++ran; }));
    ASSERT_TRUE(wrapped);
    wrapped();
    EXPECT_EQ(ran, 1);
}

} // namespace
