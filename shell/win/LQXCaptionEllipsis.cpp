#include "shell/win/LQXCaptionEllipsis.h"

#include <cwctype>

namespace {

constexpr const wchar_t* kEllipsis = L"\u2026";

bool IsBlank(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// The text up to `end` without the blanks before it.
std::wstring TrimmedPrefix(const std::wstring& text, size_t end) {
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

} // namespace

std::wstring EllipsizeAtWord(const std::wstring& text, int width,
                             const std::function<int(const std::wstring&)>& measure) {
    if (measure(text) <= width)
        return text;
    // Cuts at the end of each word, longest first.
    size_t firstWordEnd = std::wstring::npos;
    for (size_t end = text.size(); end > 0; --end) {
        const bool wordEnds = !IsBlank(text[end - 1]) && end < text.size() && IsBlank(text[end]);
        if (!wordEnds)
            continue;
        const std::wstring candidate = TrimmedPrefix(text, end) + kEllipsis;
        if (measure(candidate) <= width)
            return candidate;
        firstWordEnd = end;
    }
    // Not one word fits: cut the first word (or the whole text when it is
    // one word) after its last fitting character.
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    const size_t wordEnd = firstWordEnd == std::wstring::npos ? text.size() : firstWordEnd;
    for (size_t end = wordEnd; end > start; --end) {
        const std::wstring candidate = TrimmedPrefix(text, end) + kEllipsis;
        if (measure(candidate) <= width)
            return candidate;
    }
    return kEllipsis;
}
