#include "framework/core/QXUtf.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <locale>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(sizeof(wchar_t) == 4 && WCHAR_MAX > 0x10FFFF, "wide text holds one scalar value a unit");

namespace {

constexpr bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Bytes a scalar value (or lone surrogate) takes in UTF-8.
constexpr int UTF8Length(char32_t v) {
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

// Writes v in the standard UTF-8 bit layout; `length` is UTF8Length(v).
inline char* PutUTF8(char32_t v, int length, char* t) {
    switch (length) {
    case 1:
        *t++ = static_cast<char>(v);
        break;
    case 2:
        *t++ = static_cast<char>(0xC0 | (v >> 6));
        *t++ = static_cast<char>(0x80 | (v & 0x3F));
        break;
    case 3:
        *t++ = static_cast<char>(0xE0 | (v >> 12));
        *t++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        *t++ = static_cast<char>(0x80 | (v & 0x3F));
        break;
    default:
        *t++ = static_cast<char>(0xF0 | (v >> 18));
        *t++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        *t++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        *t++ = static_cast<char>(0x80 | (v & 0x3F));
        break;
    }
    return t;
}

// Number of trailing bytes that a lead byte announces.
constexpr int TrailingBytes(unsigned char b0) {
    return b0 < 0xC0 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : b0 < 0xF8 ? 3 : b0 < 0xFC ? 4 : 5;
}

constexpr bool InRange(unsigned char b, unsigned char lo, unsigned char hi) {
    return b >= lo && b <= hi;
}

// Decodes one sequence of 1 + `extra` bytes at s (all present) into v; false
// when it is not one of the well-formed byte sequences of the Unicode
// Standard.
inline bool DecodeWellFormed(const unsigned char* s, int extra, char32_t& v) {
    unsigned char b0 = s[0];
    switch (extra) {
    case 0:
        return false; // b0 < 0x80 is handled by the caller: a stray trailing byte
    case 1:
        if (b0 < 0xC2 || !InRange(s[1], 0x80, 0xBF))
            return false;
        v = (char32_t(b0 & 0x1F) << 6) | (s[1] & 0x3F);
        return true;
    case 2: {
        unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (!InRange(s[1], lo, hi) || !InRange(s[2], 0x80, 0xBF))
            return false;
        v = (char32_t(b0 & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        return true;
    }
    case 3: {
        if (b0 > 0xF4)
            return false;
        unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (!InRange(s[1], lo, hi) || !InRange(s[2], 0x80, 0xBF) || !InRange(s[3], 0x80, 0xBF))
            return false;
        v = (char32_t(b0 & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
            (s[3] & 0x3F);
        return true;
    }
    default:
        return false; // five- and six-byte forms
    }
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// UTF-16 units of one UTF8ToWideString pass: of each pass only the units
// before its first U+0000 are kept.
constexpr size_t kPassUnits = 10239;

// The converters write straight into their output string, which grows a
// slice at a time: zero-filling a slice that is written right after costs
// next to nothing, unlike zero-filling the whole output up front.
constexpr size_t kSlice = 4096;

// Copies the run of ASCII characters other than U+0000 that starts at s, at
// most up to `end`, widening each byte to one unit at w. Both cursors are
// advanced past the copy.
inline void WidenASCII(const unsigned char*& s, const unsigned char* end, wchar_t*& w) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - s >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, zero))) != 0)
            break; // a byte of a longer sequence, or a zero byte, among them
        __m128i low = _mm_unpacklo_epi8(bytes, zero);
        __m128i high = _mm_unpackhi_epi8(bytes, zero);
        auto* out = reinterpret_cast<__m128i*>(w);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
        s += 16;
        w += 16;
    }
#endif
    while (s < end && static_cast<unsigned>(*s - 1) < 0x7Fu)
        *w++ = static_cast<wchar_t>(*s++);
}

// Copies the run of characters U+0001..U+007F that starts at p, at most up
// to `end`, narrowing each to one byte at t. Both cursors are advanced.
inline void NarrowASCII(const wchar_t*& p, const wchar_t* end, char*& t) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi32(0x80);
    while (end - p >= 8) {
        auto* in = reinterpret_cast<const __m128i*>(p);
        __m128i a = _mm_loadu_si128(in);
        __m128i b = _mm_loadu_si128(in + 1);
        // 0 < unit < 0x80 for all eight (units past 0x7FFFFFFF read as
        // negative and fail as well).
        __m128i inRange = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(a, zero), _mm_cmplt_epi32(a, limit)),
                                        _mm_and_si128(_mm_cmpgt_epi32(b, zero), _mm_cmplt_epi32(b, limit)));
        if (_mm_movemask_epi8(inRange) != 0xFFFF)
            break;
        __m128i words = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(t), _mm_packus_epi16(words, words));
        p += 8;
        t += 8;
    }
#endif
    while (p < end && static_cast<std::uint32_t>(*p) - 1u < 0x7Fu)
        *t++ = static_cast<char>(*p++);
}

// Appends UTF-16 units to `out`, pairs combined, other surrogates kept.
void AppendUTF16(const char16_t* units, size_t count, std::wstring& out) {
    size_t old = out.size();
    out.resize(old + count);
    wchar_t* w = out.data() + old;
    for (size_t i = 0; i < count; ++i) {
        char32_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            u = CombineSurrogates(u, units[i + 1]);
            ++i;
        }
        *w++ = static_cast<wchar_t>(u);
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

} // namespace

QXUtfResult ConvertUTF8ToUTF16(const char*& source, const char* sourceEnd, char16_t*& target,
                               char16_t* targetEnd) {
    auto* s = reinterpret_cast<const unsigned char*>(source);
    auto* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    char16_t* t = target;
    QXUtfResult result = QXUtfResult::Ok;
    while (s < end) {
        if (*s < 0x80) {
            if (t >= targetEnd) {
                result = QXUtfResult::TargetExhausted;
                break;
            }
            // A run of ASCII, eight bytes at a time while it lasts.
            while (end - s >= 8 && targetEnd - t >= 8) {
                std::uint64_t word;
                std::memcpy(&word, s, 8);
                if (word & kHighBits)
                    break;
                for (int k = 0; k < 8; ++k)
                    t[k] = s[k];
                s += 8;
                t += 8;
            }
            while (s < end && *s < 0x80 && t < targetEnd)
                *t++ = *s++;
            continue;
        }
        int extra = TrailingBytes(*s);
        if (extra >= end - s) {
            result = QXUtfResult::SourceExhausted;
            break;
        }
        char32_t v = 0;
        if (!DecodeWellFormed(s, extra, v)) {
            result = QXUtfResult::SourceIllegal;
            break;
        }
        if (v <= 0xFFFF) {
            if (t >= targetEnd) {
                result = QXUtfResult::TargetExhausted;
                break;
            }
            *t++ = static_cast<char16_t>(v);
        } else {
            if (targetEnd - t < 2) {
                result = QXUtfResult::TargetExhausted;
                break;
            }
            v -= 0x10000;
            *t++ = static_cast<char16_t>((v >> 10) + 0xD800);
            *t++ = static_cast<char16_t>((v & 0x3FF) + 0xDC00);
        }
        s += extra + 1;
    }
    source = reinterpret_cast<const char*>(s);
    target = t;
    return result;
}

QXUtfResult ConvertUTF16ToUTF8(const char16_t*& source, const char16_t* sourceEnd, char*& target,
                               char* targetEnd) {
    const char16_t* s = source;
    char* t = target;
    QXUtfResult result = QXUtfResult::Ok;
    while (s < sourceEnd) {
        char32_t v = *s;
        int units = 1;
        if (IsHighSurrogate(v)) {
            if (s + 1 == sourceEnd) {
                result = QXUtfResult::SourceExhausted;
                break;
            }
            if (IsLowSurrogate(s[1])) {
                v = CombineSurrogates(v, s[1]);
                units = 2;
            }
        }
        int length = UTF8Length(v);
        if (targetEnd - t < length) {
            result = QXUtfResult::TargetExhausted;
            break;
        }
        t = PutUTF8(v, length, t);
        s += units;
    }
    source = s;
    target = t;
    return result;
}

bool UTF8ToWideString(const char* bytes, size_t count, std::wstring& out) {
    out.clear();
    if (!bytes)
        return false;
    try {
        out.reserve(count); // one unit per byte at most
    } catch (...) {
        return false; // memory ran short
    }
    auto* s = reinterpret_cast<const unsigned char*>(bytes);
    auto* const end = s + count;
    size_t written = 0;
    size_t passLeft = kPassUnits; // UTF-16 units left in this pass
    bool dropping = false;        // a U+0000 came in this pass: the rest of it is dropped
    bool ok = true;
    while (ok && s < end) {
        // Within the reserved capacity: no allocation, nothing thrown.
        out.resize(std::min(count, written + kSlice));
        wchar_t* w = out.data() + written;
        wchar_t* const sliceEnd = out.data() + out.size();
        while (s < end && w < sliceEnd) {
            if (passLeft == 0) {
                passLeft = kPassUnits;
                dropping = false;
            }
            if (*s < 0x80) {
                if (!dropping && *s != 0) {
                    const unsigned char* start = s;
                    size_t run =
                        std::min({static_cast<size_t>(end - s), static_cast<size_t>(sliceEnd - w), passLeft});
                    WidenASCII(s, s + run, w);
                    passLeft -= static_cast<size_t>(s - start);
                    continue;
                }
                dropping = true; // U+0000, or ASCII after it
                --passLeft;
                ++s;
                continue;
            }
            int extra = TrailingBytes(*s);
            char32_t v = 0;
            if (extra >= end - s || !DecodeWellFormed(s, extra, v)) {
                ok = false; // cut short or ill-formed
                break;
            }
            size_t units = v > 0xFFFF ? 2 : 1;
            if (units > passLeft) {
                // A surrogate pair never splits over two passes.
                passLeft = kPassUnits;
                dropping = false;
            }
            passLeft -= units;
            if (!dropping)
                *w++ = static_cast<wchar_t>(v);
            s += extra + 1;
        }
        written = static_cast<size_t>(w - out.data());
    }
    out.resize(written);
    return ok;
}

bool WideStringToUTF8(const wchar_t* text, std::string& out) {
    if (!text) {
        out.clear();
        return false;
    }
    return WideStringToUTF8(text, std::wcslen(text), out);
}

bool WideStringToUTF8(const wchar_t* text, size_t length, std::string& out) {
    out.clear();
    if (!text)
        return false;
    try {
        // Enough for ASCII text without growing, slices included.
        out.reserve(length + 3 * std::min(length, kSlice));
    } catch (...) {
        return false;
    }
    const wchar_t* p = text;
    const wchar_t* const end = text + length;
    size_t written = 0;
    bool ok = true;
    bool ended = false; // U+0000 ends the text
    try {
        while (ok && !ended && p < end) {
            // Four bytes for each unit of the slice always suffice (a pair
            // takes four for its two units).
            const wchar_t* sliceEnd = p + std::min(static_cast<size_t>(end - p), kSlice);
            out.resize(written + 4 * static_cast<size_t>(sliceEnd - p));
            char* t = out.data() + written;
            while (p < sliceEnd) {
                NarrowASCII(p, sliceEnd, t);
                if (p == sliceEnd)
                    break;
                char32_t v = static_cast<char32_t>(*p);
                if (v == 0) {
                    ended = true;
                    break;
                }
                int units = 1;
                if (IsHighSurrogate(v)) {
                    char32_t next = p + 1 < end ? static_cast<char32_t>(p[1]) : 0;
                    if (next == 0) {
                        ok = false; // a lone high surrogate ends the text
                        break;
                    }
                    if (IsLowSurrogate(next)) {
                        v = CombineSurrogates(v, next);
                        units = 2;
                    }
                } else if (v > 0x10FFFF) {
                    ok = false;
                    break;
                }
                t = PutUTF8(v, UTF8Length(v), t);
                p += units;
            }
            written = static_cast<size_t>(t - out.data());
            out.resize(written);
        }
    } catch (...) {
        return false; // memory ran short
    }
    return ok;
}

namespace {

// The user's default locale for the conversion, or nothing when its
// encoding is UTF-8 or plain ASCII (the "C" locale), or when it cannot be
// made: then UTF-8, the encoding of file names here, serves. Made once.
const std::locale* UserLocale() {
    static const std::locale* const locale = []() -> const std::locale* {
        locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (!user)
            return nullptr;
        std::string codeset = ::nl_langinfo_l(CODESET, user);
        ::freelocale(user);
        if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968")
            return nullptr;
        try {
            // Lives for the whole run.
            return new std::locale(std::locale::classic(), "", std::locale::ctype);
        } catch (...) {
            return nullptr;
        }
    }();
    return locale;
}

} // namespace

bool WideStringToMultiByte(const wchar_t* text, std::string& out) {
    out.clear();
    if (!text)
        return false;
    const std::locale* locale = UserLocale();
    if (!locale) {
        WideStringToUTF8(text, out);
        return true;
    }
    try {
        using Facet = std::codecvt<wchar_t, char, std::mbstate_t>;
        const Facet& facet = std::use_facet<Facet>(*locale);
        size_t length = std::wcslen(text);
        // max_length() bytes per character always suffice (two, as some
        // systems allow, would cut multi-byte UTF-8 text short).
        size_t capacity = length * static_cast<size_t>(std::max(facet.max_length(), 1)) + 1;
        std::string buffer(capacity, '\0');
        std::mbstate_t state{};
        const wchar_t* from = text;
        const wchar_t* fromNext = text;
        char* to = buffer.data();
        char* toNext = to;
        facet.out(state, from, from + length, fromNext, to, to + capacity - 1, toNext);
        // On an unrepresentable character the bytes before it are kept.
        out.assign(buffer.data(), toNext);
    } catch (...) {
        out.clear();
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

bool WideStringToUTF16(const std::wstring& text, std::u16string& out) {
    out.clear();
    try {
        out.reserve(text.size());
        for (wchar_t c : text) {
            char32_t v = static_cast<char32_t>(c);
            if (v > 0x10FFFF)
                return false;
            if (v > 0xFFFF) {
                v -= 0x10000;
                out.push_back(static_cast<char16_t>((v >> 10) + 0xD800));
                out.push_back(static_cast<char16_t>((v & 0x3FF) + 0xDC00));
            } else {
                out.push_back(static_cast<char16_t>(v));
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void UTF16ToWideString(const char16_t* units, size_t count, std::wstring& out) {
    out.clear();
    if (!units)
        return;
    try {
        AppendUTF16(units, count, out);
    } catch (...) {
        out.clear();
    }
}

bool WideStringToUTF16LE(const std::wstring& text, std::vector<std::uint8_t>& out) {
    out.clear();
    std::u16string units;
    bool ok = WideStringToUTF16(text, units);
    try {
        out.reserve(units.size() * 2);
        for (char16_t u : units) {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    } catch (...) {
        out.clear();
        return false;
    }
    return ok;
}

void UTF16LEToWideString(const std::uint8_t* bytes, size_t count, std::wstring& out) {
    out.clear();
    if (!bytes)
        return;
    try {
        std::u16string units(count / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        AppendUTF16(units.data(), units.size(), out);
    } catch (...) {
        out.clear();
    }
}
