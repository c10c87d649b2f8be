#include "app/slideshow/QXFrameClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Time moves only when the loop sleeps or a frame takes time; each sleep
// wakes `lateness` after the time asked for, or at the wake that someone
// else would give at `wakeAt` when that comes first.
class FakeClock final : public IQXFrameClock {
public:
    explicit FakeClock(double start, double lateness = 0.0) : m_now(start), m_lateness(lateness) {}
    double Now() override { return m_now; }
    bool SleepUntil(double when) override {
        ++sleeps;
        if (m_woken) {
            m_woken = false;
            return true;
        }
        if (wakeAt >= m_now && wakeAt < when + m_lateness) {
            m_now = wakeAt;
            wakeAt = -1;
            if (atWake)
                atWake();
            return true;
        }
        if (std::isinf(when)) {
            ADD_FAILURE() << "a sleep without end and nobody to wake it";
            return true;
        }
        m_now = std::max(m_now, when + m_lateness);
        return false;
    }
    void Wake() override { m_woken = true; }
    void Spend(double seconds) { m_now += seconds; }
    int sleeps = 0;
    double wakeAt = -1;
    // What the waker did before it woke the clock.
    std::function<void()> atWake;

private:
    double m_now;
    double m_lateness;
    bool m_woken = false;
};

struct LoopCase {
    const char* what;
    double start;
    double lateness;
    // Seconds each frame takes, by frame number; the rest take none.
    std::vector<double> frameCosts;
    std::vector<std::int64_t> expectedMs;
};

TEST(RunFrameLoop, CallsFramesOnTheSixtiethGridAndDropsMissedPoints) {
    const LoopCase cases[] = {
        // The step is 1/60 in single precision: 3 steps are 0.0500000026 s,
        // so the fourth frame is at 50 ms where 3 × (1/60) in doubles gives 49.
        {"steady from 0", 0.0, 0.0, {}, {0, 16, 33, 50, 66, 83, 100}},
        {"the first frame is the start time, not 0", 1.2345, 0.0, {}, {1234, 1251, 1267, 1284}},
        {"one 40 ms frame: at once at 40, then the grid at 50", 0.0, 0.0, {0.040}, {0, 40, 50, 66, 83}},
        {"a 95 ms frame drops five grid points, no burst", 0.0, 0.0, {0.095}, {0, 95, 100, 116, 133}},
        {"the time handed on is measured after the wait", 0.0, 0.005, {}, {0, 21, 38, 55, 71}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(c.start, c.lateness);
        std::atomic<bool> stop{false};
        std::vector<std::int64_t> times;
        RunFrameLoop(clock, stop, [&](std::int64_t ms) {
            if (times.size() < c.frameCosts.size())
                clock.Spend(c.frameCosts[times.size()]);
            times.push_back(ms);
            if (times.size() == c.expectedMs.size())
                stop = true;
        });
        EXPECT_EQ(times, c.expectedMs);
    }
}

TEST(RunFrameLoop, NoFrameWhenStoppedBeforeItStarts) {
    FakeClock clock(3.0);
    std::atomic<bool> stop{true};
    int frames = 0;
    RunFrameLoop(clock, stop, [&](std::int64_t) { ++frames; });
    EXPECT_EQ(frames, 0);
}

TEST(RunFrameLoop, WaitsWithOneSleepPerFrameAndStopsAfterTheWait) {
    FakeClock clock(0.0);
    std::atomic<bool> stop{false};
    int frames = 0;
    RunFrameLoop(clock, stop, [&](std::int64_t) {
        if (++frames == 10)
            stop = true; // seen after this frame's wait, with no further frame
    });
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(clock.sleeps, 10);
    EXPECT_NEAR(clock.Now(), 10 * kFrameStepSeconds, 1e-9);
}

struct QuietCase {
    const char* what;
    // After the frame of this number (from 0) the owner names `quiet`.
    std::size_t quietAfter;
    std::int64_t quiet;
    // When someone else wakes the clock, in seconds; negative: nobody.
    double wakeAt;
    std::vector<std::int64_t> expectedMs;
    int expectedSleeps;
};

TEST(RunFrameLoop, AQuietTimeIsOneSleepUntilItsEndOrAWakeAndTheGridStartsAgainThere) {
    const QuietCase cases[] = {
        {"every frame when asked for the next", 1, kFrameLoopNextFrame, -1, {0, 16, 33, 50}, 4},
        {"a quiet time before the next grid point changes nothing", 0, 10, -1, {0, 16, 33, 50}, 4},
        {"quiet until 500 ms: one sleep, then the grid from 500", 1, 500, -1, {0, 16, 500, 516, 533}, 5},
        {"a wake at 1.25 s ends a quiet time until 5 s", 0, 5000, 1.25, {0, 1250, 1266, 1283}, 4},
        {"until woken: the frame comes with the wake", 1, kFrameLoopWhenWoken, 2.0, {0, 16, 2000, 2016}, 4},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(0.0);
        clock.wakeAt = c.wakeAt;
        std::atomic<bool> stop{false};
        std::vector<std::int64_t> times;
        RunFrameLoop(
            clock, stop,
            [&](std::int64_t ms) {
                times.push_back(ms);
                if (times.size() == c.expectedMs.size())
                    stop = true;
            },
            [&] { return times.size() == c.quietAfter + 1 ? c.quiet : kFrameLoopNextFrame; });
        EXPECT_EQ(times, c.expectedMs);
        EXPECT_EQ(clock.sleeps, c.expectedSleeps);
    }
}

TEST(RunFrameLoop, AStopEndsAQuietTimeWithoutAnotherFrame) {
    FakeClock clock(0.0);
    std::atomic<bool> stop{false};
    clock.wakeAt = 3.0; // the view's Destroy: the flag, then the wake
    clock.atWake = [&] { stop = true; };
    int frames = 0;
    RunFrameLoop(
        clock, stop, [&](std::int64_t) { ++frames; },
        [&] { return frames == 2 ? kFrameLoopWhenWoken : kFrameLoopNextFrame; });
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(clock.sleeps, 2);
    EXPECT_DOUBLE_EQ(clock.Now(), 3.0);
}

TEST(QXMonotonicFrameClock, AWakeEndsASleepAtOnceEvenOneWithoutEndAndIsKeptForTheNextSleep) {
    QXMonotonicFrameClock clock;
    // A wake that came first ends the next sleep at once, and only that one.
    clock.Wake();
    EXPECT_TRUE(clock.SleepUntil(clock.Now() + 600.0));
    const double start = clock.Now();
    EXPECT_FALSE(clock.SleepUntil(start + 0.02));
    EXPECT_GE(clock.Now(), start + 0.02);
    // From another thread, into sleeps with and without an end.
    for (const double when : {clock.Now() + 600.0, HUGE_VAL}) {
        std::atomic<bool> asleep{false};
        std::thread waker([&] {
            while (!asleep.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock.Wake();
        });
        asleep = true;
        const double before = clock.Now();
        EXPECT_TRUE(clock.SleepUntil(when));
        EXPECT_LT(clock.Now() - before, 300.0); // well before its end
        waker.join();
    }
}

TEST(QXMonotonicFrameClock, SleepsUntilTheTimeAskedFor) {
    QXMonotonicFrameClock clock;
    const double start = clock.Now();
    clock.SleepUntil(start + 0.02);
    EXPECT_GE(clock.Now(), start + 0.02);
    clock.SleepUntil(start); // a time already passed returns at once
}

} // namespace
