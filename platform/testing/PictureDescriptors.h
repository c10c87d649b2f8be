#pragma once

// Helpers of the tests of platform/PixbufDecoder.h: a decode through a
// descriptor opened here, and the bytes the calling thread reads and the
// memory it touches meanwhile.

#include "framework/core/QXWorkOutcome.h"
#include "platform/PixbufDecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {

// A decoded picture and how its decode ended.
struct DescriptorDecode {
    QXWorkOutcome outcome = QXWorkOutcome::Failed;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// The size of the file (from fstat) for DecodeThroughDescriptor.
inline constexpr std::uint64_t kWholeFile = std::numeric_limits<std::uint64_t>::max();

// Opens `file` as the program does and decodes it through the descriptor
// with `size` (kWholeFile: the size fstat gives); the outs start filled, to
// see them emptied.
inline DescriptorDecode DecodeThroughDescriptor(const std::string& file, std::uint64_t size = kWholeFile,
                                                bool withGdkPixbuf = false) {
    DescriptorDecode decoded;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << file;
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    if (size == kWholeFile)
        size = static_cast<std::uint64_t>(status.st_size);
    decoded.width = decoded.height = 7;
    decoded.rgba.assign(12, 1);
    decoded.outcome =
        withGdkPixbuf ? platform::DecodeWithGdkPixbuf(fd, size, decoded.width, decoded.height, decoded.rgba)
                      : platform::DecodeFirstFrame(fd, size, decoded.width, decoded.height, decoded.rgba);
    if (fd >= 0)
        ::close(fd);
    return decoded;
}

// Opens `file` as the program does and decodes it through the descriptor
// into blue-green-red rows (`bgr`, rows of width x 3 bytes), with the read
// limit `readLimit` (kWholeFile: the file's size).
inline QXWorkOutcome DecodeBgrThroughDescriptor(const std::string& file, std::vector<std::uint8_t>& bgr,
                                                std::uint64_t readLimit = kWholeFile) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << file;
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    const platform::PictureRows rows = [&](int width, int height, std::size_t& stride) {
        stride = std::size_t(width) * 3;
        bgr.assign(stride * std::size_t(height), 0);
        return bgr.data();
    };
    const QXWorkOutcome outcome =
        platform::DecodeFirstFrameBgr(fd, size, readLimit == kWholeFile ? size : readLimit, rows);
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

// The bytes this thread has read through system calls since its start
// ("rchar" of /proc/thread-self/io, which counts pread too); reading it costs
// a read of its own, which ReadCount takes off.
class ReadCount {
public:
    ReadCount() {
        const std::uint64_t first = Now();
        m_own = Now() - first;
        m_start = Now();
    }
    // The bytes read since construction, the counter's own reads left out
    // (give or take a few bytes, as its digits grow).
    std::uint64_t Bytes() const { return Now() - m_start - m_own; }

private:
    static std::uint64_t Now() {
        std::ifstream io("/proc/thread-self/io");
        std::string key;
        std::uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        ADD_FAILURE() << "no rchar in /proc/thread-self/io";
        return 0;
    }

    std::uint64_t m_own = 0, m_start = 0;
};

// The memory this thread touches for the first time from its construction
// on: its minor page faults, one a page. Transparent huge pages are off for
// the process meanwhile, as one fault of a huge page maps 2 MiB and would
// hide most of what is touched. Other threads and processes do not count,
// so a loaded machine does not change it.
class TouchedMemory {
public:
    TouchedMemory() : m_hugePagesWereOff(::prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1) {
        EXPECT_EQ(::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0) << std::strerror(errno);
        m_start = MinorFaults();
    }
    ~TouchedMemory() {
        // Nothing to do if it fails: the setting only shapes how pages are
        // mapped.
        (void)::prctl(PR_SET_THP_DISABLE, m_hugePagesWereOff ? 1 : 0, 0, 0, 0);
    }
    TouchedMemory(const TouchedMemory&) = delete;
    TouchedMemory& operator=(const TouchedMemory&) = delete;

    std::int64_t MiB() const { return (MinorFaults() - m_start) * ::sysconf(_SC_PAGESIZE) / (1024 * 1024); }

private:
    static std::int64_t MinorFaults() {
        rusage usage{};
        EXPECT_EQ(::getrusage(RUSAGE_THREAD, &usage), 0) << std::strerror(errno);
        return usage.ru_minflt;
    }

    bool m_hugePagesWereOff;
    std::int64_t m_start = 0;
};

} // namespace platform::testing
