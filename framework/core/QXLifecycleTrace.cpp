#include "framework/core/QXLifecycleTrace.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

void TraceLifecycle(std::string_view line) {
    const char* path = std::getenv(kQXTraceLifecycleVariable);
    if (!path || !*path)
        return;
    // Opened for each line: no object of ours has to outlive the others at
    // exit, and appends of one write each stay whole.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string text(line);
    text += '\n';
    // A trace line that does not get written loses nothing of the program's.
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}
