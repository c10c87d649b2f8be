#include "app/slideshow/QXFrameClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// Time moves only when the loop sleeps or a frame takes time; each sleep
// wakes `lateness` after the time asked for.
class FakeClock final : public IQXFrameClock {
public:
    explicit FakeClock(double start, double lateness = 0.0) : m_now(start), m_lateness(lateness) {}
    double Now() override { return m_now; }
    void SleepUntil(double when) override {
        ++sleeps;
        m_now = std::max(m_now, when + m_lateness);
    }
    void Spend(double seconds) { m_now += seconds; }
    int sleeps = 0;

private:
    double m_now;
    double m_lateness;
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

TEST(QXMonotonicFrameClock, SleepsUntilTheTimeAskedFor) {
    QXMonotonicFrameClock clock;
    const double start = clock.Now();
    clock.SleepUntil(start + 0.02);
    EXPECT_GE(clock.Now(), start + 0.02);
    clock.SleepUntil(start); // a time already passed returns at once
}

} // namespace
