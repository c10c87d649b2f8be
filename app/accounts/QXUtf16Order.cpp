/*
 * Compares two wide texts at their first differing character by its UTF-16 units, and by length
 * when one text begins the other.
 */
#include "app/accounts/QXUtf16Order.h"

#include <algorithm>
#include <cstdint>

namespace {

// The character's units, the second 0 for a character of one unit.
void Units(wchar_t c, std::uint32_t& first, std::uint32_t& second) {
    const auto value = static_cast<std::uint32_t>(c);
    if (value < 0x10000 || value > 0x10FFFF) {
        first = value;
        second = 0;
        return;
    }
    // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
    // 0xDE00.
    first = 0xD800 + ((value - 0x10000) >> 10);
    second = 0xDC00 + ((value - 0x10000) & 0x3FF);
}

} // namespace

bool QXUtf16Less::operator()(const std::wstring& a, const std::wstring& b) const {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        std::uint32_t a1, a2, b1, b2;
        Units(a[i], a1, a2);
        Units(b[i], b1, b2);
        if (a1 != b1)
            return a1 < b1;
        return a2 < b2;
    }
    return a.size() < b.size();
}
