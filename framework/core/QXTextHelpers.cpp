/*
 * Turns text into other text or numbers in single left-to-right passes. Narrow and wide query
 * strings share one template, which cuts items with the same splitter that SplitString uses and
 * differs only in what an item without '=' gets as its value. Percent-decoding works on UTF-8
 * bytes rather than wide characters, because one character may be spelled by several escapes. Some
 * functions append to their output or add to it, others replace it, so callers reusing a variable
 * must know which kind they call.
 */
#include "framework/core/QXTextHelpers.h"

#include "framework/core/QXUtf.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace {

bool IsUnreserved(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'.' || c == L'_' || c == L'~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <typename String>
void SplitInto(const String& text, typename String::value_type separator, std::vector<String>& fields) {
    // For "a|" the first round pushes "a" and sets `start` to 2, the size of the text. Searching
    // from there finds nothing, and substr(2) is still valid at exactly the size, giving the empty
    // last field.
    typename String::size_type start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        if (end == String::npos) {
            fields.push_back(text.substr(start));
            return;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// `bareValueIsKey`: a item without '=' gives the item as its value too.
template <typename String>
void ParseQuery(const String& query, std::map<String, String>& out, bool bareValueIsKey) {
    using Char = typename String::value_type;
    String text = !query.empty() && query[0] == Char('?') ? query.substr(1) : query;
    std::vector<String> items;
    SplitInto(text, Char('&'), items);
    for (const String& item : items) {
        // Only the first '=' divides, so "b=2=3" gives the key "b" and the value "2=3".
        auto equals = item.find(Char('='));
        if (equals == String::npos)
            out.emplace(item, bareValueIsKey ? item : String());
        else
            out.emplace(item.substr(0, equals), item.substr(equals + 1));
    }
}

} // namespace

bool EncodeURL(const wchar_t* text, std::wstring& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!text)
        return false;
    for (; *text; ++text) {
        // Unsigned, so that a negative wchar_t becomes a large code and fails the range test. That
        // test also keeps `code >> 4` at 7 or less, inside kHex.
        auto code = static_cast<std::uint32_t>(*text);
        if (code >= 127)
            return false;
        if (IsUnreserved(*text)) {
            out.push_back(*text);
        } else {
            out.push_back(L'%');
            out.push_back(static_cast<wchar_t>(kHex[code >> 4]));
            out.push_back(static_cast<wchar_t>(kHex[code & 0xF]));
        }
    }
    return true;
}

bool DecodeURL(const std::wstring& text, std::wstring& out) {
    std::string bytes;
    WideStringToUTF8(text, bytes); // on failure: the bytes before the fault
    std::string decoded;
    decoded.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        // The bound makes sure both digits exist before they are read. In "%4%41" the first '%' is
        // followed by '4' and '%', so it is kept alone; the walk then copies '4' and reads "%41"
        // as 4 * 16 + 1 = 65, giving "%4A".
        if (c == '+') {
            decoded.push_back(' ');
        } else if (c == '%' && i + 2 < bytes.size() && HexValue(bytes[i + 1]) >= 0 &&
                   HexValue(bytes[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(HexValue(bytes[i + 1]) * 16 + HexValue(bytes[i + 2])));
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    UTF8ToWideString(decoded, out);
    return true;
}

void ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement) {
    if (search.empty())
        return;
    size_t at = text.find(search);
    if (at == std::wstring::npos)
        return;
    // One pass over the text: the hits are the non-overlapping ones from the
    // left, and a replacement is never searched again. The text changes only
    // once the whole result is built.
    size_t size = text.size();
    // A replacement that is no longer than the search text cannot make the result outgrow the
    // original, so only a longer one needs the count. For "xax" with "x" turned into "yy" the size
    // is 3 + 2 * 1 = 5.
    if (replacement.size() > search.size()) {
        // Counting the hits first sizes the result once: growing it on the
        // way would copy and fault in a large text again and again.
        size_t hits = 0;
        for (size_t hit = at; hit != std::wstring::npos; hit = text.find(search, hit + search.size()))
            ++hits;
        size += hits * (replacement.size() - search.size());
    }
    std::wstring result;
    result.reserve(size);
    size_t from = 0;
    // `at` is a known hit on entry, so the body runs before the test. For "aaa" with "aa" turned
    // into "b", the round appends "b" and moves `from` to 2; no hit follows, and the tail "a"
    // completes "ba".
    do {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + search.size();
        at = text.find(search, from);
    } while (at != std::wstring::npos);
    result.append(text, from, std::wstring::npos);
    text.swap(result);
}

void SplitString(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& fields) {
    SplitInto(text, separator, fields);
}

bool ParseDecimalInt32(std::wstring_view text, std::int32_t& value) {
    std::size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) {
        negative = text[0] == L'-';
        at = 1;
    }
    // Catches both the empty text and a sign with nothing after it.
    if (at == text.size())
        return false;
    // Accumulated as a negative number, whose range reaches INT32_MIN.
    std::int64_t number = 0;
    for (; at < text.size(); ++at) {
        wchar_t c = text[at];
        if (c < L'0' || c > L'9')
            return false;
        number = number * 10 - (c - L'0');
        // Testing after every digit also keeps the 64-bit sum from overflowing on long input:
        // `number` enters a step no lower than -2147483648, and ten times that less 9 fits easily.
        if (number < std::numeric_limits<std::int32_t>::min())
            return false;
    }
    if (!negative) {
        number = -number;
        // Only 2147483648 can fail here: as a negative number it passed the test in the loop, but
        // its positive form is one above the maximum.
        if (number > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    value = static_cast<std::int32_t>(number);
    return true;
}

void ParseQueryString(const std::string& query, std::map<std::string, std::string>& out) {
    ParseQuery(query, out, false);
}

void ParseWideQueryString(const std::wstring& query, std::map<std::wstring, std::wstring>& out) {
    ParseQuery(query, out, true);
}

void EscapeHTML(const std::wstring& text, std::wstring& out) {
    // Built apart from `out`, so a caller may pass the same string as input and output.
    std::wstring escaped;
    escaped.reserve(text.size());
    // One pass does what replacing each character in turn would: no
    // replacement holds a character that a later step replaces.
    for (wchar_t c : text) {
        switch (c) {
        case L'"':
            escaped += L"&quot;";
            break;
        case L'\'':
            escaped += L"&#39;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'\\':
            escaped += L'/';
            break;
        case L'\u2028':
            escaped += L' ';
            break;
        default:
            escaped += c;
        }
    }
    out = std::move(escaped);
}

bool FormatColorHex(std::uint32_t color, std::wstring& out) {
    // Exactly '#', six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (color >> 16) & 0xFF, (color >> 8) & 0xFF,
                  color & 0xFF);
    out = ToWide(text);
    return true;
}

bool FormatColorRGBA(std::uint32_t color, std::wstring& out) {
    // Style sheets want a '.' whatever the locale says, so the fraction is
    // written with to_chars rather than printf.
    float alpha = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
    char fraction[16];
    // to_chars writes no terminating zero, hence the line after it. The alpha lies between 0 and
    // 1, so at most the five characters of "1.000" are written and the buffer has room for the
    // zero.
    auto written = std::to_chars(fraction, fraction + sizeof fraction, alpha, std::chars_format::fixed, 3);
    *written.ptr = '\0';
    char text[48];
    std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%s)", (color >> 16) & 0xFF, (color >> 8) & 0xFF,
                  color & 0xFF, fraction);
    out = ToWide(text);
    return true;
}
