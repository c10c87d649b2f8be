#include "framework/core/QXThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

// On Linux the nice value belongs to each thread; PRIO_PROCESS with a thread
// id changes only that thread.
bool LowerCurrentThreadPriority() {
    return LowerCurrentThreadPriority(kBackgroundNice);
}

bool LowerCurrentThreadPriority(int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

int GetCurrentThreadNice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}
