/*
 * Feeds small inputs to the append and read functions and compares both the returned bool and the
 * text left in the target, which Text reads back. Looking at the text as well shows whether a
 * refused input left a part of itself behind. The stream cases first move or fail their input to
 * show which starting states matter.
 */
#include "framework/core/QXTextStream.h"

#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Starts from junk so that a GetStreamText that did not set out would show up even where an empty
// text is expected.
std::wstring Text(std::wstringstream& stream) {
    std::wstring out = L"junk";
    return GetStreamText(stream, out);
}

// A stream buffer over bytes that cannot seek, like a pipe.
class NoSeekBuffer : public std::streambuf {
public:
    // setg points into m_bytes, so it must follow the move, and the object must stay where it is
    // afterwards. seekoff is not overridden; the base version answers -1, which makes seeking
    // fail.
    explicit NoSeekBuffer(std::string bytes) : m_bytes(std::move(bytes)) {
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + m_bytes.size());
    }

private:
    std::string m_bytes;
};

TEST(QXTextStreamTest, AppendEncodedTextDecodesOrRefusesWhole) {
    struct Case {
        std::string bytes;
        int encoding;
        bool ok;
        std::wstring appended;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9 \xE5\x86\x99\xF0\x9F\x98\x80", QXTextEncodingUTF8, true, L"Caf\u00E9 \u5199\U0001F600"},
        {"", QXTextEncodingUTF8, true, L""},
        {"ok\xC3", QXTextEncodingUTF8, false, L""},         // ends inside a sequence
        {"ok\xED\xA0\x80", QXTextEncodingUTF8, false, L""}, // an encoded surrogate
        {"\xC0\xAF", QXTextEncodingUTF8, false, L""},       // overlong
        {"abc", 0, false, L""},
        {"abc", 1, false, L""},
        {"abc", 4, false, L""},
    };
    for (const Case& c : cases) {
        std::wstringstream stream;
        // Text already in the stream must survive in every case: "ok\xC3" has to leave exactly
        // "before|", without its valid "ok".
        stream << L"before|";
        EXPECT_EQ(AppendEncodedText(stream, c.bytes.data(), c.bytes.size(), c.encoding), c.ok) << c.bytes;
        EXPECT_EQ(Text(stream), L"before|" + c.appended) << c.bytes;
    }
}

TEST(QXTextStreamTest, AppendEncodedTextTakesWideUnitsAsTheyAre) {
    const std::wstring units = L"a\u00E9\U0001F600z";
    // Copy to an odd address with a stray byte after the last whole unit.
    std::vector<char> bytes(1 + units.size() * sizeof(wchar_t) + 1, '\x7F');
    std::memcpy(bytes.data() + 1, units.data(), units.size() * sizeof(wchar_t));
    std::wstringstream stream;
    // With a 4-byte wchar_t, units takes 16 bytes and the vector 18, so 17 are passed: 17 / 4
    // gives 4 whole units and the stray byte is dropped.
    EXPECT_TRUE(AppendEncodedText(stream, bytes.data() + 1, bytes.size() - 1, QXTextEncodingWide));
    EXPECT_EQ(Text(stream), units);
}

TEST(QXTextStreamTest, ReadUTF8StreamReadsTheWholeStreamFromItsStart) {
    std::istringstream input("{\"title\":\"\xE5\x86\x99\xE7\x9C\x9F\"}\r\n");
    char skipped[4];
    input.read(skipped, 4); // a reader that moved on already does not matter
    std::wstringstream text;
    EXPECT_TRUE(ReadUTF8Stream(text, input));
    EXPECT_EQ(Text(text), L"{\"title\":\"\u5199\u771F\"}\r\n");
}

TEST(QXTextStreamTest, ReadUTF8StreamFailures) {
    {
        std::istringstream input("bad \xFF byte");
        std::wstringstream text;
        EXPECT_FALSE(ReadUTF8Stream(text, input));
        EXPECT_EQ(Text(text), L"");
    }
    {
        std::istringstream input("fine");
        input.setstate(std::ios::failbit);
        std::wstringstream text;
        EXPECT_FALSE(ReadUTF8Stream(text, input));
    }
    {
        // A size that cannot be told: true and nothing appended.
        NoSeekBuffer buffer("text");
        std::istream input(&buffer);
        std::wstringstream text;
        EXPECT_TRUE(ReadUTF8Stream(text, input));
        EXPECT_EQ(Text(text), L"");
    }
}

TEST(QXTextStreamTest, ReadWideStreamReadsFromTheStart) {
    std::wistringstream input(L"\u00E9t\u00E9 \U0001F305");
    wchar_t skipped[2];
    // Moves past the first two units; the expected text still begins with them, which proves the
    // rewind.
    input.read(skipped, 2);
    std::wstringstream text;
    EXPECT_TRUE(ReadWideStream(text, input, QXTextEncodingWide));
    EXPECT_EQ(Text(text), L"\u00E9t\u00E9 \U0001F305");
    // The same input can be rewound and read again; the call is false because AppendEncodedText
    // has no branch for 7.
    EXPECT_FALSE(ReadWideStream(text, input, 7));

    std::wistringstream failed(L"x");
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(ReadWideStream(text, failed, QXTextEncodingWide));
}

} // namespace
