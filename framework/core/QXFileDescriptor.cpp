/*
 * Opens, reads and writes files through raw descriptors, carrying on after interrupted calls and
 * partial transfers. Reading a whole file opens it, checks its type and size on the open
 * descriptor, and only then allocates and reads.
 */
#include "framework/core/QXFileDescriptor.h"

#include "framework/core/QXUiThreadFileAccess.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool QXFileDescriptor::Close() {
    if (m_fd < 0)
        return true;
    // The number is forgotten even when close fails: it may already belong to another file, so a
    // second close could hit that one.
    int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0;
}

int QXOpenForReading(const std::string& native) {
    AssertNotOnUiThreadForFileAccess(native, "an open");
    int fd;
    do {
        // O_NONBLOCK keeps the open of a FIFO without a writer from hanging.
        fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool QXWriteAll(int fd, const char* data, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO; // no progress: never loop on it
            return false;
        }
        // A write may take only part: after 3 of 10 bytes, the next round offers the remaining 7.
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool QXReadRegularFile(const std::string& native, std::string& bytes, size_t maxSize) {
    QXFileDescriptor fd(QXOpenForReading(native));
    if (!fd.Valid())
        return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return false;
    // A size equal to maxSize is still accepted.
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxSize) {
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file shrank while read
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
