#pragma once

#include <cstddef>
#include <string>

// POSIX descriptor helpers shared by the file code (LQXPath, the file
// helpers, whole-file writes). Native paths are the UTF-8 bytes the file
// system sees (LQXPath::GetPath().native()).

// Owns one descriptor and closes it when it goes.
class QXFileDescriptor {
public:
    explicit QXFileDescriptor(int fd) : m_fd(fd) {}
    QXFileDescriptor(const QXFileDescriptor&) = delete;
    QXFileDescriptor& operator=(const QXFileDescriptor&) = delete;
    ~QXFileDescriptor() { Close(); }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now; false when the close reported an error (for written files
    // a late write error shows here). True when there was nothing to close.
    bool Close();

private:
    int m_fd;
};

// Opens for reading without blocking (a FIFO without writer, a device) and
// without handing the descriptor to child processes; -1 on failure (errno
// set).
int QXOpenForReading(const std::string& native);

// Writes all `count` bytes, again after interruptions; false on the first
// error (errno set).
bool QXWriteAll(int fd, const char* data, size_t count);

// Reads a regular file whole into `bytes` (replaced). False, with errno set
// where the system told one, when it cannot be opened, is not a regular file
// (a FIFO or device is never waited on), is larger than `maxSize`, or
// cannot be read in full (also when it shrank meanwhile).
bool QXReadRegularFile(const std::string& native, std::string& bytes, size_t maxSize);
