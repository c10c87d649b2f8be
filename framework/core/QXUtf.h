#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Text inside the program is wide (std::wstring holds UTF-32 on Linux);
// files, web bodies and XML are UTF-8. These are the only conversions.

// UTF-8 to wide. Empties `out`, then decodes. False for null input, an input
// that ends inside a sequence, or an ill-formed sequence (overlongs,
// surrogates, values past U+10FFFF); `out` then holds what decoded before the
// failing sequence. Never substitutes U+FFFD.
bool UTF8ToWideString(const char* bytes, size_t count, std::wstring& out);
inline bool UTF8ToWideString(const std::string& bytes, std::wstring& out) {
    return UTF8ToWideString(bytes.data(), bytes.size(), out);
}

// Wide to UTF-8, up to the terminating zero. False for null input or a text
// ending in a lone high surrogate, or a value that is no Unicode code point.
bool WideStringToUTF8(const wchar_t* text, std::string& out);
inline bool WideStringToUTF8(const std::wstring& text, std::string& out) {
    return WideStringToUTF8(text.c_str(), out);
}

// Convenience forms for text known to be well-formed; ill-formed input gives
// the part converted before the fault.
std::wstring ToWide(const std::string& utf8);
std::string ToUTF8(const std::wstring& wide);
