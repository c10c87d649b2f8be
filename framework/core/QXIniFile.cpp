/*
 * Finds one integer setting in INI text in a single forward pass over views, without copying the
 * text. ReadIniInteger cuts the text to its limit, takes lines from NextLine, and keeps two flags:
 * whether the wanted section is open now and whether it was ever seen. The first key that matches
 * inside the section ends the search, and ParseInteger then decides between its number and 0.
 */
#include "framework/core/QXIniFile.h"

#include <limits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Sign and digits only; false for anything else or a value past 32 bits.
bool ParseInteger(std::string_view text, std::int32_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // The negative side reaches one further: -2147483648 passes, 2147483648 does not. The minimum
    // is widened to 64 bits before it is negated, since the result does not fit in 32.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so magnitude never exceeds 2147483648 before the next
        // multiplication and cannot overflow 64 bits, however long the run of digits.
        if (magnitude > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// The next line of `text` from `position` (its end of line not included);
// `position` moves past the line's end.
std::string_view NextLine(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
        end = text.size();
    position = end;
    if (position < text.size() && text[position] == '\r')
        ++position;
    if (position < text.size() && text[position] == '\n')
        ++position;
    return text.substr(start, end - start);
}

} // namespace

std::int32_t ReadIniInteger(std::string_view text, std::string_view section, std::string_view key,
                            std::int32_t fallback) {
    text = text.substr(0, kMaxIniTextBytes);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool inSection = false;
    bool sectionSeen = false;
    std::size_t position = 0;
    while (position < text.size()) {
        std::string_view line = Trim(NextLine(text, position));
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                // A header without ']' closes the current section but leaves sectionSeen as it
                // was. After "[Update]" and then "[broken", a second "[Update]" is therefore not
                // opened.
                inSection = false;
                continue;
            }
            // Only the first section of the name is read.
            if (sectionSeen && inSection)
                return fallback;
            inSection = !sectionSeen && EqualIgnoringCase(Trim(line.substr(1, close - 1)), section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !EqualIgnoringCase(Trim(line.substr(0, equals)), key))
            continue;
        std::string_view value = Trim(line.substr(equals + 1));
        // The size check keeps a lone quote from serving as both opening and closing mark. Blanks
        // inside the quotes stay, so a quoted " 5" is not a number and gives 0.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::int32_t number = 0;
        return ParseInteger(value, number) ? number : 0;
    }
    return fallback;
}
