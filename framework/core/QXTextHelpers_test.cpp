/*
 * Runs the text helpers mostly over tables of inputs and expected results, with the edge cases
 * next to the ordinary ones. Outputs are filled with a marker before the call, which shows whether
 * a function replaces its output, appends to it or leaves it alone. The encoder is instead tried
 * on every ASCII code but zero, against a separately written list of characters. A failing case
 * prints its input, or the search text for replacements, so that it can be found in the table.
 */
#include "framework/core/QXTextHelpers.h"

#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// RFC 3986, section 2.3: unreserved = ALPHA / DIGIT / "-" / "." / "_" / "~"
const std::string kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

TEST(QXTextHelpersTest, EncodeURLKeepsExactlyTheUnreservedSet) {
    // Zero is left out because it would end the text, and the encoder would succeed with nothing
    // appended. 127 is the lowest code refused.
    for (int code = 1; code < 128; ++code) {
        std::wstring text(1, static_cast<wchar_t>(code));
        std::wstring out;
        bool ok = EncodeURL(text, out);
        if (code == 127) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(out, L"");
            continue;
        }
        ASSERT_TRUE(ok) << code;
        if (kUnreserved.find(static_cast<char>(code)) != std::string::npos) {
            EXPECT_EQ(out, text) << code;
        } else {
            // Room for '%', two digits and the terminating zero.
            char expected[4];
            std::snprintf(expected, sizeof expected, "%%%02X", code);
            EXPECT_EQ(out, ToWide(expected)) << code;
        }
    }
}

TEST(QXTextHelpersTest, EncodeURLAppendsAndStopsAtTheFirstNonASCIICode) {
    std::wstring out = L"q=";
    EXPECT_TRUE(EncodeURL(L"a b/c~d", out));
    EXPECT_EQ(out, L"q=a%20b%2Fc~d");

    // `appended` is what the encoder wrote before the code that stopped it. In the second case the
    // blank has already become "%20" when the emoji is met. The third holds the wchar_t made from
    // -1, which must count as too large rather than as below 127.
    struct Case {
        std::wstring text;
        std::wstring appended;
    } failing[] = {
        {L"ab\u00e9cd", L"ab"},
        {L"x y\U0001F600", L"x%20y"},
        {std::wstring(L"a") + static_cast<wchar_t>(-1), L"a"},
        {L"\u0080", L""},
    };
    for (const Case& c : failing) {
        // The ">" must survive a failure too, since the encoder does not roll back or clear its
        // output.
        std::wstring result = L">";
        EXPECT_FALSE(EncodeURL(c.text, result));
        EXPECT_EQ(result, L">" + c.appended);
    }
    EXPECT_FALSE(EncodeURL(static_cast<const wchar_t*>(nullptr), out));
}

TEST(QXTextHelpersTest, DecodeURL) {
    // Several cases turn on how UTF-8 is checked after the escapes are resolved. In "ab%E2%82cd"
    // the byte E2 opens a sequence of three, but 'c' is no continuation byte, so the text ends
    // after "ab" and "cd" is lost as well. "%C0%AF" is an overlong form and "%ED%A0%80" spells a
    // surrogate, both invalid in UTF-8.
    struct Case {
        std::wstring text;
        std::wstring decoded;
    } cases[] = {
        {L"a+b%2fc%zz", L"a b/c%zz"},
        {L"%2B+%20", L"+  "},
        {L"%41%4a%4A", L"AJJ"},
        // A '%' without two hex digits stays, and the walk goes on after it.
        {L"%", L"%"},
        {L"100%", L"100%"},
        {L"%4", L"%4"},
        {L"%%41", L"%A"},
        {L"%4%41", L"%4A"},
        {L"%g1%1g", L"%g1%1g"},
        {L"%\u00e9", L"%\u00e9"},
        // Escaped bytes are read as UTF-8, either case of hex digit.
        {L"%C3%A9t%c3%a9", L"\u00e9t\u00e9"},
        {L"%E2%82%AC", L"\u20ac"},
        {L"%F0%9F%98%80!", L"\U0001F600!"},
        {L"caf\u00e9+%E2%82%AC", L"caf\u00e9 \u20ac"},
        // Bytes that are not UTF-8 end the text before the bad sequence.
        {L"ab%C3", L"ab"},
        {L"ab%E2%82cd", L"ab"},
        {L"ab%C3%28cd", L"ab"},
        {L"ok%FFno", L"ok"},
        {L"%C0%AFx", L""},
        {L"x%ED%A0%80y", L"x"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        EXPECT_TRUE(DecodeURL(c.text, out));
        EXPECT_EQ(out, c.decoded) << ToUTF8(c.text);
    }
}

TEST(QXTextHelpersTest, ReplaceAll) {
    // Turning "a" into "aa" would never end if replacements were searched again. In "abb" the
    // inserted "a" and the remaining "b" form a new "ab", which must stay.
    struct Case {
        std::wstring text, search, replacement, result;
    } cases[] = {
        {L"aaa", L"aa", L"b", L"ba"},
        {L"aa", L"a", L"aa", L"aaaa"},
        {L"<%X%> and <%X%>", L"<%X%>", L"1", L"1 and 1"},
        {L"abc", L"", L"x", L"abc"},
        {L"abc", L"b", L"", L"ac"},
        {L"abc", L"z", L"y", L"abc"},
        {L"", L"a", L"b", L""},
        // A replacement and the text after it are not searched together.
        {L"abb", L"ab", L"a", L"ab"},
        {L"xax", L"x", L"yy", L"yyayy"},
        {L"<%A%><%A%><%A%>", L"<%A%>", L"<%A%>!", L"<%A%>!<%A%>!<%A%>!"},
    };
    // Taken by value, because ReplaceAll edits the text in place.
    for (Case c : cases) {
        ReplaceAll(c.text, c.search, c.replacement);
        EXPECT_EQ(c.text, c.result) << ToUTF8(c.search);
    }
}

TEST(QXTextHelpersTest, SplitString) {
    // There is always one field more than there are separators, so even the empty text gives one.
    struct Case {
        std::wstring text;
        std::vector<std::wstring> fields;
    } cases[] = {
        {L"a|b|c", {L"a", L"b", L"c"}},
        {L"a||b", {L"a", L"", L"b"}},
        {L"a|", {L"a", L""}},
        {L"|a", {L"", L"a"}},
        {L"|", {L"", L""}},
        {L"", {L""}},
        {L"no separator", {L"no separator"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> fields;
        SplitString(c.text, L'|', fields);
        EXPECT_EQ(fields, c.fields) << ToUTF8(c.text);
    }
    // Starts with an entry to show that fields are added behind what the vector already holds.
    std::vector<std::wstring> fields = {L"kept"};
    SplitString(L"x&y", L'&', fields);
    EXPECT_EQ(fields, (std::vector<std::wstring>{L"kept", L"x", L"y"}));
}

TEST(QXTextHelpersTest, ParseDecimalInt32) {
    // The smallest value is written as a subtraction because 2147483648 does not fit an int
    // literal. The twenty nines would overflow 64 bits as well; the parser gives up at the tenth
    // digit, the first to leave the 32-bit range.
    struct Case {
        std::wstring text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {L"0", true, 0},
        {L"-7", true, -7},
        {L"+12", true, 12},
        {L"007", true, 7},
        {L"-0", true, 0},
        {L"2147483647", true, 2147483647},
        {L"-2147483648", true, -2147483647 - 1},
        {L"2147483648", false, 0},
        {L"-2147483649", false, 0},
        {L"99999999999999999999", false, 0},
        {L"", false, 0},
        {L"-", false, 0},
        {L"+", false, 0},
        {L"+-1", false, 0},
        {L"12x", false, 0},
        {L" 12", false, 0},
        {L"12 ", false, 0},
        {L"1.5", false, 0},
        {L"0x10", false, 0},
        {L"\u0663", false, 0}, // an Arabic-Indic digit is not a decimal digit here
    };
    for (const Case& c : cases) {
        // A value no successful case expects, so a failed parse that wrote to it would show.
        std::int32_t value = 42;
        EXPECT_EQ(ParseDecimalInt32(c.text, value), c.ok) << ToUTF8(c.text);
        EXPECT_EQ(value, c.ok ? c.value : 42) << ToUTF8(c.text);
    }
}

TEST(QXTextHelpersTest, ParseQueryStrings) {
    using Narrow = std::map<std::string, std::string>;
    using Wide = std::map<std::wstring, std::wstring>;
    // The same query goes through both parsers, and the expected maps differ only for items
    // without '='. An empty item, as between the two '&' of "a=1&&b", still makes an entry with an
    // empty key. Only '&', '=' and one leading '?' have a meaning, so "#frag" stays in the last
    // value and "%41+b" is kept undecoded.
    struct Case {
        std::string query;
        Narrow narrow;
        Wide wide;
    } cases[] = {
        {"?a=1&b=2=3&a=4", {{"a", "1"}, {"b", "2=3"}}, {{L"a", L"1"}, {L"b", L"2=3"}}},
        {"flag", {{"flag", ""}}, {{L"flag", L"flag"}}},
        {"", {{"", ""}}, {{L"", L""}}},
        {"?", {{"", ""}}, {{L"", L""}}},
        {"??a=1", {{"?a", "1"}}, {{L"?a", L"1"}}},
        {"a=&=b", {{"a", ""}, {"", "b"}}, {{L"a", L""}, {L"", L"b"}}},
        {"a=1&&b", {{"a", "1"}, {"", ""}, {"b", ""}}, {{L"a", L"1"}, {L"", L""}, {L"b", L"b"}}},
        {"x=%41+b", {{"x", "%41+b"}}, {{L"x", L"%41+b"}}},
        {"oauth_token=t&oauth_verifier=v#frag",
         {{"oauth_token", "t"}, {"oauth_verifier", "v#frag"}},
         {{L"oauth_token", L"t"}, {L"oauth_verifier", L"v#frag"}}},
    };
    for (const Case& c : cases) {
        Narrow narrow;
        ParseQueryString(c.query, narrow);
        EXPECT_EQ(narrow, c.narrow) << c.query;
        Wide wide;
        ParseWideQueryString(ToWide(c.query), wide);
        EXPECT_EQ(wide, c.wide) << c.query;
    }

    // The map is added to, and a key already there keeps its value.
    Narrow narrow = {{"a", "old"}};
    // "a" is refused because the map already has it, while "b" is still added.
    ParseQueryString("a=new&b=2", narrow);
    EXPECT_EQ(narrow, (Narrow{{"a", "old"}, {"b", "2"}}));
    Wide wide = {{L"a", L"old"}};
    ParseWideQueryString(L"a=new&b", wide);
    EXPECT_EQ(wide, (Wide{{L"a", L"old"}, {L"b", L"b"}}));
}

TEST(QXTextHelpersTest, EscapeHTML) {
    // The ampersand is not escaped, so "&lt;" comes out as it went in. Of the two Unicode
    // separators only U+2028 becomes a blank; U+2029 stays.
    struct Case {
        std::wstring text, escaped;
    } cases[] = {
        {L"C:\\a<b>\"c\"", L"C:/a&lt;b&gt;&quot;c&quot;"},
        {L"it's", L"it&#39;s"},
        {L"a&b &lt;", L"a&b &lt;"},
        {L"line\u2028break\u2029", L"line break\u2029"},
        {L"<script>alert('x')</script>", L"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        EscapeHTML(c.text, out);
        EXPECT_EQ(out, c.escaped) << ToUTF8(c.text);
    }
    // Input and output are the same string here; this works because the result is built apart and
    // moved in at the end.
    std::wstring same = L"x<y";
    EscapeHTML(same, same);
    EXPECT_EQ(same, L"x&lt;y");
}

TEST(QXTextHelpersTest, ColourFormats) {
    // The top byte is the alpha, which the hex form drops. 0x80 is 128, and 128 / 255 = 0.50196
    // rounds to 0.502; 0x01 gives 0.0039, rounded to 0.004. In 0x01ABCDEF the colour bytes AB, CD
    // and EF are 171, 205 and 239.
    struct Case {
        std::uint32_t color;
        const wchar_t* hex;
        const wchar_t* rgba;
    } cases[] = {
        {0x00000000u, L"#000000", L"rgba(0,0,0,0.000)"},
        {0x80FF0000u, L"#ff0000", L"rgba(255,0,0,0.502)"},
        {0x00FF8000u, L"#ff8000", L"rgba(255,128,0,0.000)"},
        {0xFF0A0B0Cu, L"#0a0b0c", L"rgba(10,11,12,1.000)"},
        {0x01ABCDEFu, L"#abcdef", L"rgba(171,205,239,0.004)"},
        {0x7F123456u, L"#123456", L"rgba(18,52,86,0.498)"},
        {0xFFFFFFFFu, L"#ffffff", L"rgba(255,255,255,1.000)"},
    };
    for (const Case& c : cases) {
        std::wstring hex = L"stale", rgba = L"stale";
        EXPECT_TRUE(FormatColorHex(c.color, hex));
        EXPECT_TRUE(FormatColorRGBA(c.color, rgba));
        EXPECT_EQ(hex, c.hex) << std::hex << c.color;
        EXPECT_EQ(rgba, c.rgba) << std::hex << c.color;
    }
}

} // namespace
