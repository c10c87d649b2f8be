#pragma once

#include <string>

// Orders wide texts as their UTF-16 forms compare unit by unit, which is how
// the account keys and account properties are ordered: a character past
// U+FFFF (two units, the first in D800-DBFF) sorts before U+E000 to U+FFFF.
struct QXUtf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};
