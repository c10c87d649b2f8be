// The bytes the calling thread has read, for tests that bound what one road
// reads of a file whatever else the machine runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace albumtesting {

// The bytes this thread has read from files (and pipes) so far (rchar of
// /proc/thread-self/io); 0 when it cannot be told.
inline std::uintmax_t ThreadBytesRead() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

} // namespace albumtesting
