/*
 * Exercises a text template through a small cycle: bytes are written to a test folder, loaded,
 * filled in by replacing placeholders and read back as one line. Loading sets a loaded text and a
 * working text; replacements change the working text, and Reset copies the loaded one over it. The
 * last test checks the JavaScript string encoder, first directly and then through a template.
 */
#include "framework/view/QXTextTemplate.h"

#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// UTF-16 bytes of ASCII text in the given order, with a mark in front.
std::string UTF16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // The braces build a two-character string, so the zero byte is kept: 'g' becomes 00 67 in
        // big-endian order and 67 00 in little-endian.
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

class QXTextTemplateTest : public ::testing::Test {
protected:
    // A template loaded from a file with these bytes.
    QXTextTemplate Loaded(const std::string& bytes) {
        QXTextTemplate text;
        // An ASSERT macro cannot be used here, because it returns without a value.
        EXPECT_TRUE(text.LoadFile(folder.Write("t.js", bytes)));
        return text;
    }
    QXTestFolder folder;
};

TEST_F(QXTextTemplateTest, ReadsUTF8AndUTF16InBothOrdersKeepingTheMarkAndTheLineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"UTF-8", "go(<%A%>);\r\n\u5199\u771f\U0001F4F7", L"go(<%A%>);\r\n\u5199\u771f\U0001F4F7"},
        {"UTF-8 with a mark", "\xEF\xBB\xBFgo();", L"\uFEFFgo();"},
        {"empty", "", L""},
        {"UTF-16LE", UTF16("go(<%A%>);\r\n", false), L"\uFEFFgo(<%A%>);\r\n"},
        {"UTF-16BE", UTF16("go(<%A%>);\n", true), L"\uFEFFgo(<%A%>);\n"},
        // U+5199 and U+1F4F7 (a surrogate pair) in each order.
        {"UTF-16LE beyond ASCII", std::string("\xFF\xFE\x99\x51\x3D\xD8\xF7\xDC", 8),
         L"\uFEFF\u5199\U0001F4F7"},
        {"UTF-16BE beyond ASCII", std::string("\xFE\xFF\x51\x99\xD8\x3D\xDC\xF7", 8),
         L"\uFEFF\u5199\U0001F4F7"},
        {"UTF-16 mark alone", "\xFF\xFE", L"\uFEFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QXTextTemplate text = Loaded(c.bytes);
        // One copy is reset before it is read and the other is read straight after loading, so
        // both ways must give the whole text.
        text.Reset();
        EXPECT_EQ(text.GetSingleLineText().size(), c.text.size());
        QXTextTemplate again = Loaded(c.bytes);
        std::wstring single = c.text;
        // Each line-end character becomes one blank, so "\r\n" gives two and the length stays the
        // same.
        for (wchar_t& ch : single)
            ch = (ch == L'\r' || ch == L'\n') ? L' ' : ch;
        EXPECT_EQ(again.GetSingleLineText(), single);
    }
}

TEST_F(QXTextTemplateTest, ABadFileEmptiesTheLoadedTextButKeepsTheWorkingText) {
    // C3 needs a continuation byte and 28 is none; E5 86 lacks its third byte. The explicit
    // lengths keep the zero bytes, at which a plain literal would end.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"not UTF-8", "go(\xC3\x28);"},
        {"UTF-8 cut in a sequence", "go(\xE5\x86"},
        {"odd UTF-16", std::string("\xFF\xFEg\0o", 5)},
        {"lone high surrogate", std::string("\xFF\xFE\x3D\xD8g\0", 6)},
        {"lone low surrogate", std::string("\xFE\xFF\xDC\xF7\0g", 6)},
        {"a folder", ""},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        QXTextTemplate text = Loaded("before <%A%>");
        // Makes the working text differ from the loaded one, so the checks below can tell which of
        // them the failed load touched.
        text.Replace(L"<%A%>", L"filled");
        LQXPath file = std::string(name) == "a folder" ? folder.Path("") : folder.Write("bad.js", bytes);
        EXPECT_FALSE(text.LoadFile(file));
        EXPECT_EQ(text.GetSingleLineText(), L"before filled"); // working text kept
        text.Reset();
        EXPECT_EQ(text.GetSingleLineText(), L""); // loaded text emptied
    }

    // A file that cannot be opened changes nothing at all.
    QXTextTemplate text = Loaded("before <%A%>");
    text.Replace(L"<%A%>", L"filled");
    EXPECT_FALSE(text.LoadFile(folder.Path("missing.js")));
    EXPECT_EQ(text.GetSingleLineText(), L"before filled");
    text.Reset();
    EXPECT_EQ(text.GetSingleLineText(), L"before <%A%>");
}

TEST_F(QXTextTemplateTest, ReplacesEveryOccurrenceOnceAndResetGivesBackTheLoadedText) {
    QXTextTemplate text = Loaded("f(<%A%>, <%A%>, <%a%>, <%B%>, <%C%>);\r\n");
    text.Replace(L"<%A%>", L"[<%A%>]"); // a value holding the placeholder is not searched again
    text.Replace(L"", L"x");            // an empty placeholder changes nothing
    text.ReplaceInteger(L"<%B%>", -5);
    text.ReplaceInteger(L"<%C%>", INT_MIN);
    // Matching respects case, so <%a%> stays. INT_MIN is the edge case because its positive
    // counterpart does not fit an int.
    EXPECT_EQ(text.GetSingleLineText(), L"f([<%A%>], [<%A%>], <%a%>, -5, -2147483648);  ");

    text.Reset();
    EXPECT_EQ(text.GetSingleLineText(), L"f(<%A%>, <%A%>, <%a%>, <%B%>, <%C%>);  ");
    text.Reset();
    text.ReplaceInteger(L"<%A%>", 0);
    EXPECT_EQ(text.GetSingleLineText(), L"f(0, 0, <%a%>, <%B%>, <%C%>);  ");
}

TEST_F(QXTextTemplateTest, FileContentsLoseTheirMarkAndAnUnreadableFileRemovesThePlaceholder) {
    // Unlike LoadFile, which keeps the mark as U+FEFF, an inserted file must come without it.
    const std::vector<std::pair<std::string, std::wstring>> files = {
        {"\xEF\xBB\xBF{\"a\":1}", L"{\"a\":1}"},
        {UTF16("{}", false), L"{}"},
        {UTF16("{}", true), L"{}"},
        {"\xC3\x28", L""}, // not UTF-8
    };
    for (const auto& [bytes, inserted] : files) {
        QXTextTemplate text = Loaded("x=<%J%>;");
        text.ReplaceWithFileContents(L"<%J%>", folder.Write("j.json", bytes));
        EXPECT_EQ(text.GetSingleLineText(), L"x=" + inserted + L";");
    }
    QXTextTemplate text = Loaded("x=<%J%>;");
    text.ReplaceWithFileContents(L"<%J%>", folder.Path("missing.json"));
    EXPECT_EQ(text.GetSingleLineText(), L"x=;");
}

TEST(EncodeJavaScriptString, NothingInTheValueCanEndTheStringOrTheScript) {
    // The value with the zero byte needs its length of 13. Its literal is split after \x07 because
    // a hex escape would also take the "de" of "del" as digits. 0x110000 lies one past the last
    // code point and becomes U+FFFD, while a lone surrogate is written as its own escape.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"", L"\"\""},
        {L"plain \u5199\u771f \U0001F4F7", L"\"plain \u5199\u771f \U0001F4F7\""},
        {L"say \"hi\" and 'bye'", L"\"say \\\"hi\\\" and \\u0027bye\\u0027\""},
        {L"back\\slash", L"\"back\\\\slash\""},
        {L"</script><!--&", L"\"\\u003c/script\\u003e\\u003c!--\\u0026\""},
        {L"a\r\nb\tc\b\f", L"\"a\\r\\nb\\tc\\b\\f\""},
        {std::wstring(L"nul\0bell\x07"
                      L"del\x7F",
                      13),
         L"\"nul\\u0000bell\\u0007del\\u007f\""},
        {L"line\u2028para\u2029", L"\"line\\u2028para\\u2029\""},
        {std::wstring(1, static_cast<wchar_t>(0xD83D)), L"\"\\ud83d\""},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), L"\"\\ufffd\""},
    };
    for (const auto& [value, literal] : cases) {
        // The old content shows that the encoder replaces the output instead of appending to it.
        std::wstring out = L"old";
        EncodeJavaScriptString(value, out);
        EXPECT_EQ(out, literal);
    }

    QXTestFolder folder;
    QXTextTemplate text;
    ASSERT_TRUE(text.LoadFile(folder.Write("t.js", "show(<%T%>);")));
    // The template has no quotes of its own, so the expected outer pair comes from the call.
    // Escaping < and > also breaks up the placeholder inside the value.
    text.ReplaceWithJavaScriptString(L"<%T%>", L"it's \"<%T%>\"");
    EXPECT_EQ(text.GetSingleLineText(), L"show(\"it\\u0027s \\\"\\u003c%T%\\u003e\\\"\");");
}

} // namespace
