// The processor time of the calling thread, for tests that bound what one
// decode costs whatever else the machine runs.
#pragma once

#include <ctime>

namespace albumtesting {

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace albumtesting
