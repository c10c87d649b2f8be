/*
 * Turns raw header text into a map in one pass, emptying the map at each status line so that the
 * last response remains. Lines, names and values are views into the caller's text until they are
 * copied into the map, whose case-blind order decides which names count as repeated.
 */
#include "framework/core/QXHttpHeaders.h"

#include <algorithm>

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsStatusLine(std::string_view line) {
    return line.size() >= 5 && line.substr(0, 5) == "HTTP/";
}

} // namespace

bool QXHttpHeaderNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

void ParseHttpResponseHeaders(std::string_view text, QXHttpHeaderMap& headers) {
    headers.clear();
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final line feed, line has taken all that was left; the empty text then ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (IsStatusLine(line)) {
            // A new response starts: only the last one's lines count.
            headers.clear();
            continue;
        }
        if (line.empty() || IsBlank(line.front()))
            continue;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        std::string_view name = line.substr(0, colon);
        // emplace leaves an existing entry alone, so after "Set-Cookie: a=1" a later "set-cookie:
        // b=2" changes neither value nor spelling.
        headers.emplace(std::string(name), std::string(Trim(line.substr(colon + 1))));
    }
}
