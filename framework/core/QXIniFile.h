#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads one integer from the text of an INI file, as a settings file of the
// form
//     [Section]
//     Key=Value
// keeps it. Section and key names compare without regard to ASCII case and
// without the blanks around them; lines end in LF, CR LF or CR; a line that
// starts with ';' or '#' is a comment; a UTF-8 byte-order mark is skipped.
// The first matching key of the first matching section wins.
//
// The value is the text after the first '=', without the blanks around it
// and without one pair of enclosing quotes. It is read as an optional sign
// and decimal digits; a value that holds no digits, holds anything after
// them or does not fit in 32 bits counts as 0. A missing key gives
// `fallback`.
//
// The text is untrusted (it comes from the network): any bytes are read
// without reading past the end, and only the first kMaxIniTextBytes count.
inline constexpr std::size_t kMaxIniTextBytes = 1 << 16;

std::int32_t ReadIniInteger(std::string_view text, std::string_view section, std::string_view key,
                            std::int32_t fallback);
