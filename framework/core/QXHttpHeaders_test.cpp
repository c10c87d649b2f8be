/*
 * Checks the header parser against a table of raw texts, then the map's name comparison by itself.
 * Parse runs a text through the parser and returns the pairs in the map's order, so the expected
 * lists are sorted by name without regard to case, not by arrival.
 */
#include "framework/core/QXHttpHeaders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Parse(std::string_view text) {
    // The entry put in beforehand must be gone afterwards; if the parser did not empty the map,
    // "stale" would turn up in the results, even for the empty text.
    QXHttpHeaderMap headers{{"stale", "value"}};
    ParseHttpResponseHeaders(text, headers);
    return Pairs(headers.begin(), headers.end());
}

TEST(HttpHeadersTest, ParsesTheHeaderLinesOfTheLastResponse) {
    struct Case {
        const char* name;
        std::string_view text;
        Pairs expected;
    };
    // The texts are views of string literals, which outlive the table. The case with a NUL gives
    // its length, as the view would otherwise end at the NUL: 17 bytes of status line, 4 for "X:
    // a", 2 for the NUL and the high byte, 2 for the line end, 25 in all.
    const Case cases[] = {
        {"empty", "", {}},
        {"status only", "HTTP/1.1 204 No Content\r\n\r\n", {}},
        {"one response",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\n",
         {{"Content-Length", "5"}, {"Content-Type", "text/html"}}},
        {"first of repeated names wins, whatever the case",
         "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n\r\n",
         {{"Set-Cookie", "a=1"}}},
        {"no blank after the colon, blanks around the value",
         "HTTP/1.1 200 OK\r\nX-Tight:value\r\nX-Wide: \t v w \t\r\nX-Empty:\r\n\r\n",
         {{"X-Empty", ""}, {"X-Tight", "value"}, {"X-Wide", "v w"}}},
        {"redirect then answer",
         "HTTP/1.1 301 Moved\r\nLocation: /b\r\nX-First: 1\r\n\r\nHTTP/1.1 200 OK\r\nX-Second: 2\r\n\r\n",
         {{"X-Second", "2"}}},
        {"interim 100 Continue",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nA: b\r\n\r\n",
         {{"A", "b"}}},
        {"HTTP/2 lower-case names",
         "HTTP/2 200 \r\ncontent-type: image/jpeg\r\n\r\n",
         {{"content-type", "image/jpeg"}}},
        {"bare line feeds and a missing last line break",
         "HTTP/1.0 200 OK\nA: 1\nB: 2",
         {{"A", "1"}, {"B", "2"}}},
        {"junk lines are skipped",
         "HTTP/1.1 200 OK\r\nno colon here\r\n: empty name\r\n folded: line\r\nC: 3\r\n\r\n",
         {{"C", "3"}}},
        {"colons in the value",
         "HTTP/1.1 200 OK\r\nLocation: http://h:80/x\r\n\r\n",
         {{"Location", "http://h:80/x"}}},
        {"no status line", "A: 1\r\n\r\n", {{"A", "1"}}},
        {"NUL and high bytes stay",
         std::string_view("HTTP/1.1 200 OK\r\nX: a\0\xff\r\n", 25),
         {{"X", std::string("a\0\xff", 3)}}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into a failure message; as EXPECT_EQ does not stop the test, the
        // remaining cases still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

TEST(HttpHeadersTest, NamesCompareWithoutCase) {
    QXHttpHeaderMap headers{{"Content-Type", "a"}};
    EXPECT_EQ(headers.count("content-type"), 1u);
    EXPECT_EQ(headers.count("CONTENT-TYPE"), 1u);
    // A name that is only the beginning of another is a different key.
    EXPECT_EQ(headers.count("Content-Typ"), 0u);
    // The refused insertion is what the parser's rule that the first line of a name wins rests on.
    EXPECT_FALSE(headers.emplace("CONTENT-type", "b").second);
}

} // namespace
