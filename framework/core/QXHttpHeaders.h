#pragma once

#include <map>
#include <string>
#include <string_view>

// Orders header names without regard to ASCII case, so that a look-up of
// "Content-Type" finds "content-type" (HTTP/2 sends every name in lower case).
struct QXHttpHeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Response header name to value. Names keep the case they arrived in; the
// first line of a name wins over later ones.
using QXHttpHeaderMap = std::map<std::string, std::string, QXHttpHeaderNameLess>;

// Parses the raw header text of a transfer, as collected line by line (status
// lines, header lines, blank lines; CR LF or bare LF endings). When the text
// holds several responses (redirects followed, interim 1xx answers, a proxy's
// CONNECT answer), the map holds the header lines of the last one. Blanks and
// tabs around a value are dropped; lines without a colon, with an empty name
// or starting with a blank (obsolete folding) are skipped. Never fails.
void ParseHttpResponseHeaders(std::string_view text, QXHttpHeaderMap& headers);
