#include "app/slideshow/QXFrameClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

double QXMonotonicFrameClock::Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool QXMonotonicFrameClock::SleepUntil(double when) {
    // The steady clock counts CLOCK_MONOTONIC too, so `when` is a point of it.
    std::unique_lock lock(m_mutex);
    if (std::isinf(when) && when > 0) {
        m_wakes.wait(lock, [this] { return m_woken; });
    } else if (when > 0.0) {
        const auto until = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(when)));
        (void)m_wakes.wait_until(lock, until, [this] { return m_woken; }); // woken or on time
    }
    const bool woken = m_woken;
    m_woken = false;
    return woken;
}

void QXMonotonicFrameClock::Wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wakes.notify_all();
}

void RunFrameLoop(IQXFrameClock& clock, const std::atomic<bool>& stop,
                  const std::function<void(std::int64_t frameTimeMs)>& frame,
                  const std::function<std::int64_t()>& quietUntil) {
    double t = clock.Now();
    double next = t + kFrameStepSeconds;
    if (stop.load())
        return;
    for (;;) {
        frame(static_cast<std::int64_t>(t * 1000.0));
        const std::int64_t quiet = quietUntil ? quietUntil() : kFrameLoopNextFrame;
        // A hair past the millisecond, so that the frame time read after the
        // wake is not a truncation below it.
        const double quietSeconds =
            quiet == kFrameLoopWhenWoken ? HUGE_VAL : (static_cast<double>(quiet) + 0.001) / 1000.0;
        double now = clock.Now();
        if (quiet != kFrameLoopNextFrame && quietSeconds > next) {
            while (now < quietSeconds && !stop.load()) {
                if (clock.SleepUntil(quietSeconds))
                    break; // asked for a frame now
                now = clock.Now();
            }
            if (stop.load())
                return;
            t = clock.Now();
            next = t + kFrameStepSeconds;
            continue;
        }
        while (now < next) {
            (void)clock.SleepUntil(next); // a wake here comes too early to matter
            now = clock.Now();
        }
        next += kFrameStepSeconds;
        while (now > next)
            next += kFrameStepSeconds;
        if (stop.load())
            return;
        t = now;
    }
}
