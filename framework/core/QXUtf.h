#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text inside the program is wide: std::wstring holds UTF-32 here. Files,
// web bodies and XML are UTF-8; cipher input, checksums and code-unit order
// want UTF-16, converted explicitly with the helpers below. Ill-formed UTF-8
// is never replaced by U+FFFD: it makes the conversion fail. Nothing here
// throws; every function is pure and may run on any thread.

// Result of the two buffer converters.
enum class QXUtfResult : int {
    Ok = 0,              // all input converted
    SourceExhausted = 1, // the input ends inside a sequence (or on a lone high surrogate)
    TargetExhausted = 2, // no room for the next sequence in the target
    SourceIllegal = 3,   // an ill-formed UTF-8 sequence
};

// Converts UTF-8 in [source, sourceEnd) to UTF-16 units in [target,
// targetEnd), one sequence at a time. Only the well-formed sequences of the
// Unicode Standard are accepted (no overlongs, no encoded surrogates, nothing
// past U+10FFFF, no five- or six-byte forms). When fewer bytes remain than
// the lead byte announces, the result is SourceExhausted, even when the
// bytes present are ill-formed. A value past U+FFFF takes a surrogate pair,
// written whole or not at all. On any result other than Ok, `source` stays at
// the lead byte of the sequence not converted; both cursors are advanced
// past what was converted.
QXUtfResult ConvertUTF8ToUTF16(const char*& source, const char* sourceEnd, char16_t*& target,
                               char16_t* targetEnd);

// Converts UTF-16 units in [source, sourceEnd) to UTF-8 in [target,
// targetEnd). A high surrogate followed by a low one forms one scalar value;
// any other surrogate is encoded as its own value (three bytes). A high
// surrogate that is the last unit gives SourceExhausted, the cursor at it; no
// room for the whole sequence gives TargetExhausted, the cursor at the unit
// (or pair) not written.
QXUtfResult ConvertUTF16ToUTF8(const char16_t*& source, const char16_t* sourceEnd, char*& target,
                               char* targetEnd);

// UTF-8 to wide. Empties `out`, then decodes in passes of at most 10,239
// UTF-16 units; of each pass only the units before its first U+0000 are kept
// (the zero byte and what follows it in the same pass are dropped). True when
// the whole input decoded. False for null input, an input that ends inside a
// sequence, or an ill-formed sequence; `out` then holds the text decoded
// before the failing sequence.
bool UTF8ToWideString(const char* bytes, size_t count, std::wstring& out);
inline bool UTF8ToWideString(const std::string& bytes, std::wstring& out) {
    return UTF8ToWideString(bytes.data(), bytes.size(), out);
}

// Wide to UTF-8, up to the terminating zero (so a std::wstring stops at its
// first L'\0'). Empties `out`, then encodes. A surrogate pair held as two
// units becomes one scalar value; any other surrogate is encoded as its own
// value. False for null input, a text ending in a lone high surrogate, or a
// value past U+10FFFF; `out` then holds the bytes before it.
bool WideStringToUTF8(const wchar_t* text, std::string& out);
// The same for `length` units at text, also ending at a U+0000 among them.
bool WideStringToUTF8(const wchar_t* text, size_t length, std::string& out);
inline bool WideStringToUTF8(const std::wstring& text, std::string& out) {
    return WideStringToUTF8(text.data(), text.size(), out);
}

// Wide to the 8-bit encoding of the user's default locale (LC_CTYPE of the
// environment), for libraries that take narrow file names. A UTF-8 locale,
// the plain "C" locale (ASCII) and a locale that cannot be made all give
// UTF-8, the encoding of file names here (and of LQXPath). A character the
// encoding cannot represent ends the conversion there. Empties `out`; true,
// false only for null input.
bool WideStringToMultiByte(const wchar_t* text, std::string& out);

// Convenience forms for text known to be well-formed; ill-formed input gives
// the part converted before the fault.
std::wstring ToWide(const std::string& utf8);
std::string ToUTF8(const std::wstring& wide);

// Wide to UTF-16 units, the whole string (U+0000 included): values past
// U+FFFF become surrogate pairs, surrogate values are kept as units. False
// for a value past U+10FFFF; `out` then holds the units before it.
bool WideStringToUTF16(const std::wstring& text, std::u16string& out);
// UTF-16 units to wide: a high surrogate followed by a low one becomes one
// value, any other surrogate is kept as a value. Replaces `out`.
void UTF16ToWideString(const char16_t* units, size_t count, std::wstring& out);

// Wide to the bytes of its UTF-16 units in little-endian order, two bytes per
// unit, no terminator (as WideStringToUTF16). Replaces `out`.
bool WideStringToUTF16LE(const std::wstring& text, std::vector<std::uint8_t>& out);
// UTF-16LE bytes to wide (as UTF16ToWideString); an odd last byte is ignored.
void UTF16LEToWideString(const std::uint8_t* bytes, size_t count, std::wstring& out);
