#include "platform/MessageWindow.h"

#include "platform/testing/MainLoopFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using MessageWindowTest = platform::testing::MainLoopFixture;

TEST_F(MessageWindowTest, HeldWorkWaitsUntilTheHoldEnds) {
    platform::MessageWindow window;
    std::vector<int> order;
    window.Post([&] { order.push_back(1); });
    {
        platform::ScopedDispatchHold hold;
        RunFor(30ms);
        EXPECT_TRUE(order.empty());
        window.Post([&] { order.push_back(2); });
    }
    RunUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MessageWindowTest, AHoldTakenInsideATaskDefersTheRestOfTheBatch) {
    platform::MessageWindow window;
    std::vector<int> order;
    window.Post([&] {
        platform::ScopedDispatchHold hold;
        order.push_back(1);
        // A nested loop, like a synchronous script call waiting for its answer.
        RunFor(20ms);
        order.push_back(2);
    });
    window.Post([&] { order.push_back(3); });
    RunUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MessageWindowTest, ClosingReleasesWaitingSendersAndKillsTimers) {
    platform::MessageWindow window;
    std::atomic<int> ran{0};
    auto sender = std::async(std::launch::async, [&] { return window.Send([&] { ++ran; }); });
    while (window.QueuedCount() == 0)
        std::this_thread::yield();
    window.SetTimer(5, [&](platform::MessageWindow::TimerId) { ++ran; });
    window.Close();
    ASSERT_EQ(sender.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(sender.get());
    RunFor(30ms);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(window.Post([&] { ++ran; }));
    EXPECT_EQ(window.SetTimer(1, [&](platform::MessageWindow::TimerId) { ++ran; }), 0u);
}

TEST_F(MessageWindowTest, KilledTimerNeverFires) {
    platform::MessageWindow window;
    int fired = 0;
    auto id = window.SetTimer(10, [&](platform::MessageWindow::TimerId) { ++fired; });
    auto other = window.SetTimer(10, [&](platform::MessageWindow::TimerId) { ++fired; });
    EXPECT_TRUE(window.KillTimer(id));
    EXPECT_FALSE(window.KillTimer(id));
    RunUntil([&] { return fired == 1; });
    RunFor(30ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(window.KillTimer(other)); // a fired timer is gone
}

// Workers filing timers while the window closes: every timer they got must be
// one that Close killed, none left to fire into a destroyed window.
TEST_F(MessageWindowTest, TimersFiledWhileClosingAreRefusedOrKilled) {
    constexpr int kWorkers = 4;
    for (int round = 0; round < 100; ++round) {
        platform::MessageWindow window;
        std::atomic<int> started{0};
        std::vector<std::vector<platform::MessageWindow::TimerId>> ids(kWorkers);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                bool counted = false;
                for (;;) {
                    auto id = window.SetTimer(60000, [](platform::MessageWindow::TimerId) {});
                    if (id == 0)
                        return;
                    ids[w].push_back(id);
                    if (!counted) {
                        counted = true;
                        ++started;
                    }
                }
            });
        }
        while (started < kWorkers)
            std::this_thread::yield();
        window.Close();
        for (auto& worker : workers)
            worker.join();
        for (const auto& filed : ids) {
            for (auto id : filed)
                ASSERT_FALSE(window.KillTimer(id)) << "round " << round << ", timer " << id;
        }
    }
}

// Workers post and send while the owner runs its loop. The loop is woken
// only when the queue turns non-empty, so a lost wake-up would leave work
// behind; each worker's work must run once, in its order.
TEST_F(MessageWindowTest, WorkFromManyWorkersRunsOnceInEachWorkersOrder) {
    constexpr int kWorkers = 5;
    constexpr int kPosts = 3000;
    platform::MessageWindow window;
    std::vector<std::vector<int>> seen(kWorkers); // touched on this thread only
    std::atomic<int> ran{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPosts; ++i) {
                auto work = [&, w, i] {
                    seen[w].push_back(i);
                    ++ran;
                };
                if (i % 500 == 499)
                    EXPECT_TRUE(window.Send(work));
                else
                    EXPECT_TRUE(window.Post(work));
            }
        });
    }
    EXPECT_TRUE(RunUntil([&] { return ran == kWorkers * kPosts; }));
    for (auto& worker : workers)
        worker.join();
    RunUntilIdle();
    std::vector<int> expected(kPosts);
    for (int i = 0; i < kPosts; ++i)
        expected[i] = i;
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(seen[w], expected) << "worker " << w;
}

// Workers take turns, each posting once its turn comes, so every post ends
// before the next one begins, always on another thread: the work runs in the
// order it was posted across threads too, whichever of them posted it.
TEST_F(MessageWindowTest, APostThatEndedBeforeAnotherBeganRunsFirst) {
    constexpr int kWorkers = 5;
    constexpr int kTurns = 5000;
    platform::MessageWindow window;
    std::vector<int> order; // touched on this thread only
    std::atomic<int> turn{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (;;) {
                const int now = turn.load();
                if (now >= kTurns)
                    return;
                if (now % kWorkers != w) {
                    std::this_thread::yield();
                    continue;
                }
                EXPECT_TRUE(window.Post([&order, now] { order.push_back(now); }));
                turn.store(now + 1);
            }
        });
    }
    EXPECT_TRUE(RunUntil([&] { return order.size() == kTurns; }));
    for (auto& worker : workers)
        worker.join();
    RunUntilIdle();
    ASSERT_EQ(order.size(), static_cast<size_t>(kTurns));
    for (int i = 0; i < kTurns; ++i)
        ASSERT_EQ(order[i], i) << "run out of the order posted";
}

// Posts that come while the owner runs the queue wake nobody: the owner
// looks again before it sleeps. So whatever emptied the queue last, a post
// that comes once the loop sleeps must still wake it.
TEST_F(MessageWindowTest, APostToASleepingLoopWakesItWhateverEmptiedTheQueue) {
    platform::MessageWindow window;
    const struct {
        const char* name;
        std::function<void()> empty;
    } cases[] = {
        {"its own dispatch",
         [&] {
             bool ran = false;
             window.Post([&] { ran = true; });
             RunUntil([&] { return ran; });
         }},
        {"DispatchPending after a worker's post",
         [&] {
             std::thread([&] { window.Post([] {}); }).join();
             window.DispatchPending();
         }},
        {"a dispatch of many rounds, each task posting the next",
         [&] {
             int left = 50;
             std::function<void()> next = [&] {
                 if (--left > 0)
                     window.Post([&] { next(); });
             };
             window.Post([&] { next(); });
             RunUntil([&] { return left == 0; });
         }},
        {"a batch run while workers post",
         [&] {
             std::atomic<int> ran{0};
             std::vector<std::thread> workers;
             for (int w = 0; w < 3; ++w)
                 workers.emplace_back([&] {
                     for (int i = 0; i < 2000; ++i)
                         window.Post([&] { ++ran; });
                 });
             RunUntil([&] { return ran == 6000; });
             for (auto& worker : workers)
                 worker.join();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.empty();
        RunUntilIdle();
        ASSERT_EQ(window.QueuedCount(), 0u);
        // Only the post can end the sleep; a watchdog ends it after 20 s.
        std::atomic<bool> ran{false}, timedOut{false}, done{false};
        std::thread poster([&] {
            std::this_thread::sleep_for(50ms);
            window.Post([&] { ran = true; });
        });
        std::thread watchdog([&] {
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(10ms);
            if (!done) {
                timedOut = true;
                g_main_context_wakeup(nullptr);
            }
        });
        while (!ran && !timedOut)
            g_main_context_iteration(nullptr, TRUE);
        done = true;
        poster.join();
        watchdog.join();
        EXPECT_FALSE(timedOut) << "the post did not wake the loop";
        RunUntilIdle();
    }
}

// A task that runs the queue itself (a nested pump) gets the work queued
// since its batch was taken; the batch it came from goes on where it was.
TEST_F(MessageWindowTest, ATaskMayDispatchInsideADispatch) {
    platform::MessageWindow window;
    std::vector<int> order;
    for (int round = 0; round < 3; ++round) { // later rounds reuse the room of earlier ones
        SCOPED_TRACE(round);
        order.clear();
        window.Post([&] {
            order.push_back(1);
            window.Post([&] { order.push_back(3); });
            window.DispatchPending();
            order.push_back(4);
        });
        std::vector<int> expected{1, 3, 4};
        for (int n = 5; n < 40; ++n) {
            window.Post([&order, n] { order.push_back(n); });
            expected.push_back(n);
        }
        RunUntil([&] { return order.size() >= expected.size(); }, 20s);
        RunUntilIdle();
        EXPECT_EQ(order, expected);
    }
}

TEST_F(MessageWindowTest, ATaskMayDestroyTheWindow) {
    auto window = std::make_unique<platform::MessageWindow>();
    int ran = 0;
    window->Post([&] {
        ++ran;
        window.reset();
    });
    window->Post([&] { ++ran; });
    RunUntilIdle();
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(ran, 1);
}

} // namespace
