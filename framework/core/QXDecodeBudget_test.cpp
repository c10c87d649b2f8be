#include "framework/core/QXDecodeBudget.h"

#include "framework/core/QXAbortScope.h"

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kSurely = 30s;       // what should happen happens well within this
constexpr auto kStillWaits = 200ms; // a decode that must wait has not started after this

// Starts a decode of `bytes` on a thread of its own; the future is ready once
// it holds its ticket, and it gives the ticket back when `done` is set. One
// still waiting for its turn when it is finished (or goes) gives up its
// wait, so a budget that never gives it a turn fails the test instead of
// hanging it.
struct Decode {
    std::promise<void> started;
    std::promise<void> done;
    std::atomic<bool> givenUp{false};
    std::thread thread;

    Decode(QXDecodeBudget& budget, std::uint64_t bytes) {
        thread = std::thread([this, &budget, bytes, finish = done.get_future()]() mutable {
            const QXAbortScope scope([this] { return givenUp.load(); });
            QXDecodeTicket ticket(bytes, budget);
            if (ticket.Held())
                started.set_value();
            finish.wait();
        });
    }
    ~Decode() {
        if (thread.joinable())
            Finish();
    }
    bool Started(std::chrono::milliseconds within) {
        return started.get_future().wait_for(within) == std::future_status::ready;
    }
    void Finish() {
        givenUp = true;
        done.set_value();
        thread.join();
    }
};

} // namespace

TEST(QXDecodeBudgetConcurrency, DecodesBeyondTheBudgetWaitTheirTurnInOrder) {
    QXDecodeBudget budget(100);
    Decode first(budget, 60);
    ASSERT_TRUE(first.Started(kSurely));
    // 60 + 50 would pass the budget: the second waits; a third that would fit
    // (60 + 30) waits behind it all the same, so the larger one is not passed
    // over.
    Decode second(budget, 50);
    auto secondStarted = second.started.get_future();
    EXPECT_EQ(secondStarted.wait_for(kStillWaits), std::future_status::timeout);
    Decode third(budget, 30);
    auto thirdStarted = third.started.get_future();
    EXPECT_EQ(thirdStarted.wait_for(kStillWaits), std::future_status::timeout);
    EXPECT_EQ(budget.InFlight(), 60u);
    first.Finish();
    // Now both fit (50 + 30).
    EXPECT_EQ(secondStarted.wait_for(kSurely), std::future_status::ready);
    EXPECT_EQ(thirdStarted.wait_for(kSurely), std::future_status::ready);
    EXPECT_EQ(budget.InFlight(), 80u);
    second.Finish();
    third.Finish();
    EXPECT_EQ(budget.InFlight(), 0u);
    EXPECT_EQ(budget.MostInFlight(), 80u);
}

TEST(QXDecodeBudgetConcurrency, ADecodeLargerThanTheWholeBudgetRunsAlone) {
    QXDecodeBudget budget(100);
    Decode small(budget, 10);
    ASSERT_TRUE(small.Started(kSurely));
    Decode huge(budget, 250);
    auto hugeStarted = huge.started.get_future();
    EXPECT_EQ(hugeStarted.wait_for(kStillWaits), std::future_status::timeout);
    small.Finish();
    // Nothing else in flight: it runs, though it is larger than the budget.
    ASSERT_EQ(hugeStarted.wait_for(kSurely), std::future_status::ready);
    Decode after(budget, 1);
    auto afterStarted = after.started.get_future();
    EXPECT_EQ(afterStarted.wait_for(kStillWaits), std::future_status::timeout);
    huge.Finish();
    EXPECT_EQ(afterStarted.wait_for(kSurely), std::future_status::ready);
    after.Finish();
    EXPECT_EQ(budget.InFlight(), 0u);
}

TEST(QXDecodeBudgetConcurrency, ManyThreadsNeverHoldMoreThanTheBudgetButForOneAlone) {
    QXDecodeBudget budget(1000);
    std::atomic<std::uint64_t> holding{0};
    std::atomic<int> holders{0};
    std::atomic<int> overdrawn{0};
    std::atomic<int> neverGiven{0};
    const auto deadline = std::chrono::steady_clock::now() + 4 * kSurely; // for the whole run
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // A turn that never comes fails the test rather than hangs it.
            const QXAbortScope scope([&] { return std::chrono::steady_clock::now() > deadline; });
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < 200; ++i) {
                // Now and then one past the whole budget.
                const std::uint64_t bytes = random() % 20 == 0 ? 1500 : 1 + random() % 400;
                QXDecodeTicket ticket(bytes, budget);
                if (!ticket.Held()) {
                    ++neverGiven;
                    return;
                }
                const int with = ++holders;
                const std::uint64_t held = holding += bytes;
                if (held > budget.Capacity() && with > 1)
                    ++overdrawn;
                std::this_thread::yield();
                holding -= bytes;
                --holders;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(neverGiven.load(), 0);
    EXPECT_EQ(overdrawn.load(), 0);
    EXPECT_EQ(budget.InFlight(), 0u);
    EXPECT_EQ(budget.MostInFlight(), 1500u); // the large ones did run
}

TEST(QXDecodeBudgetConcurrency, AWaitGivesUpWhenItsWorkIsAbortedAndTheTurnBehindGoesOn) {
    QXDecodeBudget budget(100);
    Decode first(budget, 80);
    ASSERT_TRUE(first.Started(kSurely));
    std::atomic<bool> abort{false};
    std::promise<bool> gaveUp;
    std::thread stopped([&] {
        const QXAbortScope scope([&] { return abort.load(); });
        const QXDecodeTicket ticket(50, budget);
        gaveUp.set_value(!ticket.Held());
    });
    auto gaveUpFuture = gaveUp.get_future();
    EXPECT_EQ(gaveUpFuture.wait_for(kStillWaits), std::future_status::timeout);
    // Behind the stopped one: 80 + 10 fits, but its turn comes after it.
    Decode behind(budget, 10);
    auto behindStarted = behind.started.get_future();
    EXPECT_EQ(behindStarted.wait_for(kStillWaits), std::future_status::timeout);
    abort = true;
    ASSERT_EQ(gaveUpFuture.wait_for(kSurely), std::future_status::ready);
    EXPECT_TRUE(gaveUpFuture.get());
    stopped.join();
    EXPECT_EQ(behindStarted.wait_for(kSurely), std::future_status::ready);
    EXPECT_EQ(budget.InFlight(), 90u);
    behind.Finish();
    first.Finish();
    EXPECT_EQ(budget.InFlight(), 0u);
}
