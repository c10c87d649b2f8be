// The bytes the calling thread has read and written, for tests that bound
// what one road reads of a file (or writes) whatever else the machine runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace albumtesting {

// The count `field` ("rchar:" or "wchar:") of an io file of /proc (a
// thread's, a process's: `io`); 0 when it cannot be told.
inline std::uintmax_t IoCount(const std::string& io, const std::string& field) {
    std::ifstream counts(io);
    std::string key;
    std::uintmax_t value = 0;
    while (counts >> key >> value)
        if (key == field)
            return value;
    return 0;
}

// The count `field` of /proc/thread-self/io.
inline std::uintmax_t ThreadIoCount(const std::string& field) {
    return IoCount("/proc/thread-self/io", field);
}

// The bytes this thread has read from files (and pipes) so far. Reading
// the count reads a few hundred bytes itself.
inline std::uintmax_t ThreadBytesRead() {
    return ThreadIoCount("rchar:");
}

// The bytes this thread has written to files (and pipes) so far.
inline std::uintmax_t ThreadBytesWritten() {
    return ThreadIoCount("wchar:");
}

// The bytes the whole process has read so far: every thread's reads, those
// of threads that have ended too. Reading the count reads a few hundred
// bytes itself.
inline std::uintmax_t ProcessBytesRead() {
    return IoCount("/proc/self/io", "rchar:");
}

} // namespace albumtesting
