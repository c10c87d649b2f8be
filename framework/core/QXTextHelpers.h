#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Small pure helpers on wide text shared by the whole program: URL
// percent-encoding, replacing and splitting, query strings, escaping text
// for page markup and scripts, and colours as style-sheet text. They keep no
// state and may run on any thread.

// Appends the percent-encoded text to `out` (never cleared): the unreserved
// characters of RFC 3986 (A-Z a-z 0-9 - . _ ~) as they are, every other code
// from 0 to 126 as '%' and two upper-case hex digits ("a b" gives "a%20b").
// Stops at the terminating zero. False at the first code of 127 or above
// (what was appended before it stays) and for null text.
bool EncodeURL(const wchar_t* text, std::wstring& out);
inline bool EncodeURL(const std::wstring& text, std::wstring& out) {
    return EncodeURL(text.c_str(), out);
}

// Sets `out` to the decoded text: the text's UTF-8 bytes with '+' read as a
// blank and '%' plus two hex digits (either case) as the byte they spell; a
// '%' without two hex digits after it stays as it is. The bytes are then
// read as UTF-8; when they are not valid, `out` holds what came before the
// first bad sequence. Always true.
bool DecodeURL(const std::wstring& text, std::wstring& out);

// Replaces every occurrence of `search` in `text`, searching on after each
// inserted replacement (which is never searched itself). An empty search
// text changes nothing.
void ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement);

// Appends the fields of `text` between separators to `fields`. Empty fields
// count: "a||b" gives a, "", b; "a|" gives a, ""; "" gives one "".
void SplitString(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& fields);

// Reads the whole text as a decimal 32-bit integer: an optional '+' or '-',
// then at least one ASCII digit and nothing else (no blanks). False, with
// `value` untouched, for any other text or a number outside the range.
bool ParseDecimalInt32(std::wstring_view text, std::int32_t& value);

// Adds the key=value pairs of a query string ("?a=1&b=2", one leading '?'
// skipped, items split at '&' as SplitString) to `out`, which is not
// cleared; a key already in the map keeps its first value. The key is the
// text before a item's first '=', the value the text after it; a item
// without '=' is a key with an empty value. Nothing is percent-decoded.
void ParseQueryString(const std::string& query, std::map<std::string, std::string>& out);
// The same on wide text, except that a item without '=' is both key and
// value ("flag" gives flag=flag).
void ParseWideQueryString(const std::wstring& query, std::map<std::wstring, std::wstring>& out);

// Sets `out` to the text made safe for page markup and script strings:
// '"' -> "&quot;", '\'' -> "&#39;", '<' -> "&lt;", '>' -> "&gt;", '\' -> '/',
// U+2028 -> ' '. '&' is left as it is, so "&lt;" passes through unchanged.
void EscapeHTML(const std::wstring& text, std::wstring& out);

// Sets `out` to "#rrggbb" (lower-case) from the low three bytes of `color`
// (red in bits 16-23, green 8-15, blue 0-7). True.
bool FormatColorHex(std::uint32_t color, std::wstring& out);
// Sets `out` to "rgba(r,g,b,a)" with the alpha of bits 24-31 as a fraction
// of 255 to three decimals, whatever the user's locale ("0.502" for 128).
// True.
bool FormatColorRGBA(std::uint32_t color, std::wstring& out);
