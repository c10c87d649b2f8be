#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

// The time source of a frame loop, in seconds.
class IQXFrameClock {
public:
    virtual ~IQXFrameClock() = default;
    virtual double Now() = 0;
    // Returns at `when` or a little later, or earlier when woken: true then.
    // A wake that came while nobody slept ends the next sleep at once. An
    // infinite `when` sleeps until woken.
    virtual bool SleepUntil(double when) = 0;
    // Ends the current or the next sleep; any thread.
    virtual void Wake() = 0;
};

// CLOCK_MONOTONIC; sleeps to an absolute time, so a wait costs one wake-up.
class QXMonotonicFrameClock final : public IQXFrameClock {
public:
    double Now() override;
    bool SleepUntil(double when) override;
    void Wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wakes;
    bool m_woken = false;
};

// The step between frames: 1/60 s in single precision, widened
// (0.01666666753590107 s).
inline constexpr double kFrameStepSeconds = static_cast<double>(1.0f / 60.0f);

// What a frame loop's owner answers after each frame when asked until when
// it needs no frame: a frame time in whole milliseconds, or one of these.
inline constexpr std::int64_t kFrameLoopNextFrame = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kFrameLoopWhenWoken = std::numeric_limits<std::int64_t>::max();

// Calls `frame` with the frame time in whole milliseconds, first at once with
// the start time, then on the grid start + k × step, dropping grid points
// already passed: after a slow frame the next one follows at once, never a
// burst. The time handed on is the one measured after the wait. Returns
// without any frame when `stop` is already set, and after the wait in which
// it sees `stop` otherwise.
//
// After each frame `quietUntil` (when given) says until which frame time no
// frame is needed. When that lies beyond the next grid point the loop
// sleeps until then, or until the clock is woken (kFrameLoopWhenWoken: only
// then), and the grid starts again from the time it wakes at.
void RunFrameLoop(IQXFrameClock& clock, const std::atomic<bool>& stop,
                  const std::function<void(std::int64_t frameTimeMs)>& frame,
                  const std::function<std::int64_t()>& quietUntil = {});
