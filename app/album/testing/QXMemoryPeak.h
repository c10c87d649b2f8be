#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace albumtesting {

// The peak of this process's resident memory since the last Reset, less
// what was resident then (Linux: /proc/self/clear_refs resets the peak).
class MemoryPeak {
public:
    void Reset() {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_base = Read("VmRSS");
    }
    std::int64_t GrowthMiB() const { return (Read("VmHWM") - m_base) / 1024; }

private:
    static std::int64_t Read(const std::string& field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field + ":", 0) == 0)
                return std::stoll(line.substr(field.size() + 1));
        ADD_FAILURE() << "no " << field << " in /proc/self/status";
        return 0;
    }
    std::int64_t m_base = 0;
};

} // namespace albumtesting
