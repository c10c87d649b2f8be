#include "framework/core/QXUtf.h"

namespace {

// Length of a well-formed sequence starting at p (0 when ill-formed, -1 when
// the input ends inside a sequence that could still be well-formed).
int DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& value) {
    unsigned char b0 = p[0];
    if (b0 < 0x80) {
        value = b0;
        return 1;
    }
    int trailing;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        trailing = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        trailing = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        trailing = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i <= trailing; ++i) {
        if (p + i >= end)
            return -1;
        unsigned char b = p[i];
        if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    return trailing + 1;
}

void AppendUTF8(char32_t v, std::string& out) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (v >> 18)));
        out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

} // namespace

bool UTF8ToWideString(const char* bytes, size_t count, std::wstring& out) {
    out.clear();
    if (!bytes)
        return false;
    auto* p = reinterpret_cast<const unsigned char*>(bytes);
    auto* end = p + count;
    out.reserve(count);
    while (p < end) {
        char32_t value = 0;
        int length = DecodeOne(p, end, value);
        if (length <= 0)
            return false;
        if (value == 0)
            return true;
        out.push_back(static_cast<wchar_t>(value));
        p += length;
    }
    return true;
}

bool WideStringToUTF8(const wchar_t* text, std::string& out) {
    out.clear();
    if (!text)
        return false;
    for (const wchar_t* p = text; *p; ++p) {
        char32_t v = static_cast<char32_t>(*p);
        if (v >= 0xD800 && v <= 0xDBFF) {
            char32_t next = static_cast<char32_t>(p[1]);
            if (next == 0)
                return false;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                v = 0x10000 + ((v - 0xD800) << 10) + (next - 0xDC00);
                ++p;
            }
        }
        if (v > 0x10FFFF)
            return false;
        AppendUTF8(v, out);
    }
    return true;
}

std::wstring ToWide(const std::string& utf8) {
    std::wstring out;
    UTF8ToWideString(utf8, out);
    return out;
}

std::string ToUTF8(const std::wstring& wide) {
    std::string out;
    WideStringToUTF8(wide, out);
    return out;
}
