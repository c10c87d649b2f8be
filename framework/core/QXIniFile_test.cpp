/*
 * Runs ReadIniInteger over tables of small texts and over raw bytes. The calls ask for
 * NewestRelease in section Update with a fallback of -1, so in the tables -1 means that no key was
 * found and 0 that its value was no number. The last test covers memory bounds and the size limit.
 */
#include "framework/core/QXIniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

struct IniCase {
    const char* name;
    std::string text;
    std::int32_t expected;
};

TEST(QXIniFile, ReadsTheUpdateAnswer) {
    // In "the first section wins" the search already ends at [Other], so the second [Update] is
    // not reached. In "value with '='" the split is at the first sign, which leaves "=5", and that
    // is no number.
    const IniCase cases[] = {
        {"plain", "[Update]\nNewestRelease=1234\nNewestTest=1300\n", 1234},
        {"CR LF lines and a BOM", "\xEF\xBB\xBF[Update]\r\nNewestTest=9\r\nNewestRelease=77\r\n", 77},
        {"CR lines", "[Update]\rNewestRelease=5\r", 5},
        {"no line end after the value", "[Update]\nNewestRelease=42", 42},
        {"blanks and case", "  [ update ]  \n\tnewestrelease = 808 \n", 808},
        {"quoted value", "[Update]\nNewestRelease=\"31\"\n", 31},
        {"signs", "[Update]\nNewestRelease=+7\n", 7},
        {"negative", "[Update]\nNewestRelease=-3\n", -3},
        {"largest", "[Update]\nNewestRelease=2147483647\n", 2147483647},
        {"comments", "; [Update]\n# NewestRelease=1\n[Update]\n;NewestRelease=2\nNewestRelease=3\n", 3},
        {"other sections first", "[Other]\nNewestRelease=1\n[Update]\nNewestRelease=2\n", 2},
        {"the first key wins", "[Update]\nNewestRelease=1\nNewestRelease=2\n", 1},
        {"the first section wins", "[Update]\nNewestTest=1\n[Other]\n[Update]\nNewestRelease=2\n", -1},
        {"value with '='", "[Update]\nNewestRelease==5\n", 0},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since the rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadIniInteger(c.text, "Update", "NewestRelease", -1), c.expected);
    }
}

TEST(QXIniFile, AMissingKeyGivesTheFallbackAndABadValueZero) {
    const IniCase cases[] = {
        // Missing: the fallback.
        {"empty text", "", -1},
        {"no section", "NewestRelease=5\n", -1},
        {"other section", "[Updates]\nNewestRelease=5\n", -1},
        {"unclosed section", "[Update\nNewestRelease=5\n", -1},
        {"key in a later section", "[Update]\n[Other]\nNewestRelease=5\n", -1},
        {"no '='", "[Update]\nNewestRelease 5\n", -1},
        {"longer key", "[Update]\nNewestReleases=5\n", -1},
        {"HTML error page", "<html><body>502 Bad Gateway</body></html>", -1},
        // Present but not a number: 0, so a damaged answer never reports an update.
        {"empty value", "[Update]\nNewestRelease=\n", 0},
        {"words", "[Update]\nNewestRelease=soon\n", 0},
        {"trailing text", "[Update]\nNewestRelease=12abc\n", 0},
        {"past 32 bits", "[Update]\nNewestRelease=2147483648\n", 0},
        {"far past 64 bits", "[Update]\nNewestRelease=99999999999999999999999999\n", 0},
        {"lone sign", "[Update]\nNewestRelease=-\n", 0},
        {"lone quote", "[Update]\nNewestRelease=\"\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadIniInteger(c.text, "Update", "NewestRelease", -1), c.expected);
    }
}

TEST(QXIniFile, HostileBytesAreReadWithinTheText) {
    // NUL bytes, high bytes and a section that never closes, in a buffer
    // with nothing after it (AddressSanitizer sees any read past the end).
    const char bytes[] = "[Upd\0ate]\n\xff\xfe=\x80\n[Update]\nNewestRelease=\0 9\n[";
    // The explicit length keeps the bytes after the first NUL, where construction from the pointer
    // alone would stop. The minus one drops the literal's own terminator.
    const std::string hostile(bytes, sizeof bytes - 1);
    // A std::string holds a terminator after its last byte, which could hide a read one past the
    // end. This array ends exactly with the text.
    auto heapCopy = std::make_unique<char[]>(hostile.size());
    std::copy(hostile.begin(), hostile.end(), heapCopy.get());
    // NUL is not a blank to Trim, so the value starts with it and ParseInteger refuses it at the
    // first character.
    EXPECT_EQ(ReadIniInteger(std::string_view(heapCopy.get(), hostile.size()), "Update", "NewestRelease", -1),
              0);

    // Only the first kMaxIniTextBytes count: a key past them is not seen.
    std::string large = "[Update]\n" + std::string(kMaxIniTextBytes, '\n') + "NewestRelease=5\n";
    // The header takes 9 bytes and the line feeds 65536, so the key starts at offset 65545, past
    // the cut. Without the limit the result would be 5.
    EXPECT_EQ(ReadIniInteger(large, "Update", "NewestRelease", -1), -1);
}

} // namespace
