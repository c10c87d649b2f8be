#include "framework/core/QXEndSignalWaiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What the waiter took, and on which thread.
struct Taken {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> signals;
    std::vector<std::thread::id> threads;

    void Take(int signal) {
        {
            std::lock_guard lock(mutex);
            signals.push_back(signal);
            threads.push_back(std::this_thread::get_id());
        }
        changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return signals.size() >= count; });
    }
};

bool Pending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

// Each signal sent to the process is taken once, on the waiter's own thread,
// also one that came before the waiter was there; once the waiter has gone,
// a signal waits in the pending set.
TEST(QXEndSignalWaiter, TakesEachSignalOnItsOwnThreadAndLeavesLaterOnesPending) {
    BlockEndSignals();
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    Taken taken;
    {
        QXEndSignalWaiter waiter([&](int signal) { taken.Take(signal); });
        ASSERT_TRUE(taken.WaitFor(1));
        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        ASSERT_TRUE(taken.WaitFor(2));
        // From another thread, as another program's kill does not pick one.
        std::thread([] { (void)kill(getpid(), SIGINT); }).join();
        ASSERT_TRUE(taken.WaitFor(3));
    }
    std::lock_guard lock(taken.mutex);
    EXPECT_EQ(taken.signals, (std::vector<int>{SIGINT, SIGTERM, SIGINT}));
    for (const auto& thread : taken.threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, taken.threads.front());
    }
    EXPECT_FALSE(Pending(SIGTERM));
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(Pending(SIGTERM));
    sigset_t set;
    EndSignalSet(set);
    const timespec none{};
    EXPECT_EQ(sigtimedwait(&set, nullptr, &none), SIGTERM);
}

} // namespace
