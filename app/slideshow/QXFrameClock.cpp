#include "app/slideshow/QXFrameClock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

double QXMonotonicFrameClock::Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void QXMonotonicFrameClock::SleepUntil(double when) {
    if (!(when > 0.0))
        return;
    timespec until{};
    double whole = 0.0;
    const double fraction = std::modf(when, &whole);
    until.tv_sec = static_cast<time_t>(whole);
    until.tv_nsec = static_cast<long>(fraction * 1e9);
    if (until.tv_nsec >= 1000000000L)
        until.tv_nsec = 999999999L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void RunFrameLoop(IQXFrameClock& clock, const std::atomic<bool>& stop,
                  const std::function<void(std::int64_t frameTimeMs)>& frame) {
    double t = clock.Now();
    double next = t + kFrameStepSeconds;
    if (stop.load())
        return;
    for (;;) {
        frame(static_cast<std::int64_t>(t * 1000.0));
        double now = clock.Now();
        while (now < next) {
            clock.SleepUntil(next);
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
