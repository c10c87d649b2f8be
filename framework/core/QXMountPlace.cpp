#include "framework/core/QXMountPlace.h"

#include <cstddef>
#include <fstream>
#include <vector>

namespace {

// The table is a kernel file of a few kilobytes; one larger than this is
// not read whole (it names no mount then).
constexpr std::size_t kMostTableBytes = 4u << 20;

// A mount point as the table writes it: space, tab, newline and backslash
// are written as \ and three octal digits.
std::string Unescape(std::string_view field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i >= 4 && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                             (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        text.push_back(field[i]);
    }
    return text;
}

// Whether `mountPoint` holds `path`: equal, or a prefix ending at a '/'.
bool Holds(const std::string& mountPoint, const std::string& path) {
    if (path.compare(0, mountPoint.size(), mountPoint) != 0)
        return false;
    return path.size() == mountPoint.size() || mountPoint.back() == '/' || path[mountPoint.size()] == '/';
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

} // namespace

std::string MountPlaceIn(std::string_view mountTable, const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/')
        return {};
    std::string best;
    std::size_t bestLength = 0;
    bool found = false;
    std::size_t start = 0;
    while (start < mountTable.size()) {
        std::size_t end = mountTable.find('\n', start);
        if (end == std::string_view::npos)
            end = mountTable.size();
        const std::vector<std::string_view> fields = Fields(mountTable.substr(start, end - start));
        start = end + 1;
        // mount id, parent id, major:minor, root, mount point, ...
        if (fields.size() < 5)
            continue;
        const std::string mountPoint = Unescape(fields[4]);
        if (mountPoint.empty() || mountPoint.front() != '/' || !Holds(mountPoint, absolutePath))
            continue;
        // A later entry on the same mount point is mounted over the earlier
        // one: it is the one the path reaches.
        if (!found || mountPoint.size() >= bestLength) {
            best = std::string(fields[0]) + ":" + std::string(fields[2]) + ":" + mountPoint;
            bestLength = mountPoint.size();
            found = true;
        }
    }
    return best;
}

std::string MountPlaceOf(const std::string& absolutePath) {
    std::ifstream table("/proc/self/mountinfo", std::ios::binary);
    if (!table)
        return {};
    std::string text;
    char chunk[16384];
    while (table.read(chunk, sizeof chunk) || table.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(table.gcount()));
        if (text.size() > kMostTableBytes)
            return {};
    }
    return MountPlaceIn(text, absolutePath);
}
