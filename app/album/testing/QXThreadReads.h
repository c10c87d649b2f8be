// The bytes the calling thread has read and written, for tests that bound
// what one road reads of a file (or writes) whatever else the machine runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace albumtesting {

// The count `field` ("rchar:" or "wchar:") of /proc/thread-self/io; 0 when
// it cannot be told.
inline std::uintmax_t ThreadIoCount(const std::string& field) {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value)
        if (key == field)
            return value;
    return 0;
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

} // namespace albumtesting
