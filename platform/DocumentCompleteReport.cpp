#include "platform/DocumentCompleteReport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int DocumentCompleteSocketFrom(const char* value) {
    if (!value || *value < '0' || *value > '9')
        return -1;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || number <= STDERR_FILENO || number > INT_MAX)
        return -1;
    const int fd = static_cast<int>(number);
    // Only a local datagram socket: a stray number must not write into a
    // file, a pipe or a stream (the display's connection, the web processes')
    // that the program opened itself.
    struct stat info {};
    int type = 0;
    sockaddr_storage address{};
    socklen_t typeSize = sizeof type;
    socklen_t addressSize = sizeof address;
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) ||
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_DGRAM ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0 ||
        address.ss_family != AF_UNIX)
        return -1;
    return fd;
}

bool SendDocumentComplete(int socket, const std::string& uri) {
    return send(socket, uri.data(), uri.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(uri.size());
}

void ReportDocumentComplete(const std::string& uri) {
    static const int socket = [] {
        const int fd = DocumentCompleteSocketFrom(std::getenv(kDocumentCompleteSocketVariable));
        if (fd >= 0)
            (void)fcntl(fd, F_SETFD, FD_CLOEXEC); // a child that keeps it open changes nothing
        return fd;
    }();
    if (socket >= 0)
        (void)SendDocumentComplete(socket, uri); // a lost message only costs the benchmark a sample
}

} // namespace platform
