#include "framework/core/QXThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// On Linux the nice value belongs to each thread; PRIO_PROCESS with a thread
// id changes only that thread.
bool SetCurrentThreadNice(int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

} // namespace

bool LowerCurrentThreadPriority() {
    return SetCurrentThreadNice(kBackgroundNice);
}

bool LowerCurrentThreadPriorityBy(int steps) {
    const int own = GetCurrentThreadNice();
    return SetCurrentThreadNice(std::min(own + std::max(steps, 0), kBackgroundNice));
}

int GetCurrentThreadNice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}
