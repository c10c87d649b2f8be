#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// The time source of a frame loop, in seconds.
class IQXFrameClock {
public:
    virtual ~IQXFrameClock() = default;
    virtual double Now() = 0;
    // Returns at `when` or a little later (or earlier, when woken).
    virtual void SleepUntil(double when) = 0;
};

// CLOCK_MONOTONIC; sleeps to an absolute time, so a wait costs one wake-up.
class QXMonotonicFrameClock final : public IQXFrameClock {
public:
    double Now() override;
    void SleepUntil(double when) override;
};

// The step between frames: 1/60 s in single precision, widened
// (0.01666666753590107 s).
inline constexpr double kFrameStepSeconds = static_cast<double>(1.0f / 60.0f);

// Calls `frame` with the frame time in whole milliseconds, first at once with
// the start time, then on the grid start + k × step, dropping grid points
// already passed: after a slow frame the next one follows at once, never a
// burst. The time handed on is the one measured after the wait. Returns
// without any frame when `stop` is already set, and after the wait in which
// it sees `stop` otherwise.
void RunFrameLoop(IQXFrameClock& clock, const std::atomic<bool>& stop,
                  const std::function<void(std::int64_t frameTimeMs)>& frame);
