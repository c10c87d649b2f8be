#pragma once

#include "framework/core/QXSystemQueries.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

// The peak resident memory (VmHWM) of this process since the last
// ResetPeakMemory, in bytes; 0 when it cannot be read.
inline std::uint64_t PeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    std::uint64_t bytes = 0;
    (void)ReadProcKilobytes(text, "VmHWM", bytes); // 0 when it cannot be read
    return bytes;
}

// Starts a new peak from what is resident now (Linux: /proc/self/clear_refs).
inline void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
