/*
 * Answers how much memory the process uses and how much the machine has left, in bytes. The
 * figures from /proc share one path: the file is read whole, ReadProcKilobytes finds the key's
 * line and scales its count, and a failure travels up as false, which GetProcessWorkingSetSize
 * turns into 0. The heap figure comes from the allocator instead, the sanitizer's or the C
 * library's. Nothing is cached, so each call asks anew.
 */
#include "framework/core/QXSystemQueries.h"

#include <charconv>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime; its header comes with clang only. Their allocator
// serves every allocation of the process, the C library's count none.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define QX_SANITIZER_HEAP 1
#endif

namespace {

bool ReadProcValue(const char* file, std::string_view key, std::uint64_t& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // Files under /proc report a size of 0, so the text is read to its end instead of by a size
    // asked for beforehand.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadProcKilobytes(text, key, bytes);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool ReadProcKilobytes(std::string_view text, std::string_view key, std::uint64_t& bytes) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // After a last line without a newline this is text.size() + 1, which still ends the loop.
        start = end + 1;
        // The colon must follow the key directly, so a longer name that merely begins with the key
        // does not match. The size test comes first to keep line[key.size()] in range.
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':')
            continue;
        std::size_t i = key.size() + 1;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        std::uint64_t kilobytes = 0;
        auto [rest, error] = std::from_chars(line.data() + i, line.data() + line.size(), kilobytes);
        // The first line with the key decides: a missing or overflowing number fails the query,
        // later lines are not tried, and bytes stays untouched.
        if (error != std::errc() || rest == line.data() + i)
            return false;
        std::string_view unit = line.substr(static_cast<std::size_t>(rest - line.data()));
        while (!unit.empty() && IsBlank(unit.front()))
            unit.remove_prefix(1);
        while (!unit.empty() && (IsBlank(unit.back()) || unit.back() == '\r'))
            unit.remove_suffix(1);
        // "16 kB" gives 16384. The largest count accepted is 2^54 - 1, since 2^54 * 1024 would
        // wrap to 0.
        if (unit != "kB" || kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024)
            return false;
        bytes = kilobytes * 1024;
        return true;
    }
    return false;
}

std::uint64_t GetProcessWorkingSetSize() {
    std::uint64_t bytes = 0;
    return ReadProcValue("/proc/self/status", "VmRSS", bytes) ? bytes : 0;
}

std::uint64_t GetProcessHeapInUse() {
#ifdef QX_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // Small blocks of the arenas and the blocks mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

bool GetAvailableMemory(std::uint64_t& bytes) {
    std::uint64_t available = 0;
    // A reading of 0 counts as a failed query, so true comes with a non-zero figure.
    if (!ReadProcValue("/proc/meminfo", "MemAvailable", available) || available == 0)
        return false;
    bytes = available;
    return true;
}

bool HasEnoughFreeMemory(std::uint32_t bytes) {
    std::uint64_t available = 0;
    return GetAvailableMemory(available) && available >= bytes; // a failed query is never enough
}
