/*
 * Checks how awkward text is written into HTML, script string literals, action links and file
 * URLs. The literal test and the link round trip share one list of hostile names; the other cases
 * are tables that pin exact output. The round trip takes its steps in a fixed order: build the
 * link, parse it into action text, split off the action name, then the view name, then the fields.
 */
#include "framework/view/QXPageEscaping.h"

#include "framework/core/QXActionFields.h"
#include "framework/core/QXActionText.h"
#include "framework/view/QXBrowserLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names that people give albums, folders and friends, chosen to break a page
// or an action that handles them carelessly.
const std::vector<std::wstring> kHostileNames = {
    L"<img src=x onerror=alert(1)>",
    L"'); ShowView(Setting); ('",
    L"\"); ShowView(Setting); (\"",
    L"a|b",
    L"%2e%2e",
    L"..%2F..%2Fetc",
    L"100% & more",
    L"a+b c",
    L"back\\slash",
    L"</script><script>alert(1)</script>",
    L"\u5199\u771f \U0001F4F7",
    L"line\nbreak\u2028sep",
    L"",
};

// Input that already looks escaped gets no special treatment: &lt; becomes &amp;lt;, so a page
// shows the text as it was typed.
TEST(QXPageEscaping, HtmlTextEscapesEveryMarkupCharacterAndKeepsTheRest) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"<img src=x onerror=alert(1)>", L"&lt;img src=x onerror=alert(1)&gt;"},
        {L"Tom & Jerry", L"Tom &amp; Jerry"},
        {L"&lt;", L"&amp;lt;"},
        {L"\"quoted\" 'single'", L"&quot;quoted&quot; &#39;single&#39;"},
        {L"C:\\photos\\a", L"C:\\photos\\a"},
        {L"\u5199\u771f", L"\u5199\u771f"},
        {L"", L""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(EscapeHTMLText(text), escaped);
}

TEST(QXPageEscaping, ScriptStringLiteralIsOneClosedStringWithNothingThatEndsAScriptOrAnAttribute) {
    EXPECT_EQ(ScriptStringLiteral(L"it's \"x\"\\"), L"\"it\\u0027s \\\"x\\\"\\\\\"");
    EXPECT_EQ(ScriptStringLiteral(L"</script>"), L"\"\\u003c/script\\u003e\"");
    for (const auto& name : kHostileNames) {
        const std::wstring literal = ScriptStringLiteral(name);
        // Stops before the substr below, whose length size() - 2 would wrap around for a literal
        // shorter than its two quotes.
        ASSERT_GE(literal.size(), 2u);
        EXPECT_EQ(literal.front(), L'"');
        EXPECT_EQ(literal.back(), L'"');
        const std::wstring inside = literal.substr(1, literal.size() - 2);
        // No unescaped quote, no raw line break or markup character inside.
        for (std::size_t i = 0; i < inside.size(); ++i) {
            if (inside[i] == L'\\') {
                ++i;
                continue;
            }
            EXPECT_EQ(std::wstring(L"\"'<>&\n\r\u2028\u2029").find(inside[i]), std::wstring::npos)
                << "in the literal of a hostile name at " << i;
        }
    }
}

// The page writes the link, the browser host decodes it, the action service
// splits off the name, ShowView splits off the view name, the builder splits
// the fields: every name arrives as it was, however many '|' and '%' it has.
TEST(QXPageEscaping, ActionLinksCarryEveryFieldUnchangedThroughTheLinkHandler) {
    for (const auto& name : kHostileNames) {
        // The last two fields carry a bar of their own and text that looks like an encoded bar;
        // %7C must come back as those three characters, not as '|'.
        const std::vector<std::wstring> fields = {L"PhotoAlbum", name, L"account|" + name, name + L"%7C"};
        const std::wstring link = MakeActionLink(L"ShowView", fields);
        // Nothing in the link can end an attribute, a string or a URL.
        for (wchar_t c : link.substr(std::wstring(kQXActionLinkPrefix).size()))
            EXPECT_TRUE(iswalnum(c) || c == L'%' || c == L'-' || c == L'.' || c == L'_' || c == L'~')
                << "raw character in the link of a hostile name";

        std::wstring actionText;
        ASSERT_TRUE(ParseActionLink(link, actionText));
        EXPECT_EQ(actionText, MakeActionText(L"ShowView", fields));
        std::wstring actionName;
        std::wstring arguments;
        ASSERT_TRUE(ParseActionString(actionText, actionName, arguments));
        EXPECT_EQ(actionName, L"ShowView");
        // PhotoAlbum holds no bar, so the first one found is the separator after it; what follows
        // is left to SplitActionFields.
        const std::size_t bar = arguments.find(L'|');
        ASSERT_NE(bar, std::wstring::npos);
        EXPECT_EQ(arguments.substr(0, bar), L"PhotoAlbum");
        const std::vector<std::wstring> expected(fields.begin() + 1, fields.end());
        EXPECT_EQ(SplitActionFields(arguments.substr(bar + 1)), expected);
    }
}

// A bar between fields is encoded once, as %7C, while a bar inside a field is encoded twice: first
// to %7C, then its percent sign to %25, giving x%257Cy. The lone surrogate 0xD800 comes out as EF
// BF BD, the UTF-8 bytes of U+FFFD.
TEST(QXPageEscaping, ActionLinksEncodeEachUtf8ByteAndReplaceWhatIsNoCharacter) {
    const std::vector<std::pair<std::vector<std::wstring>, std::wstring>> cases = {
        {{L"Home"}, L"http://vantile-action/ShowView%28Home%29"},
        {{}, L"http://vantile-action/ShowView%28%29"},
        {{L"PhotoAlbum", L"Folder", L"a b"},
         L"http://vantile-action/ShowView%28PhotoAlbum%7CFolder%7Ca%20b%29"},
        {{L"x|y"}, L"http://vantile-action/ShowView%28x%257Cy%29"},
        {{L"\u00e9\u5199\U0001F4F7"}, L"http://vantile-action/ShowView%28%C3%A9%E5%86%99%F0%9F%93%B7%29"},
        {{std::wstring(1, static_cast<wchar_t>(0xD800))}, L"http://vantile-action/ShowView%28%EF%BF%BD%29"},
    };
    for (const auto& [fields, link] : cases)
        EXPECT_EQ(MakeActionLink(L"ShowView", fields), link);
}

// A percent sign in a file name is data, so 100% becomes 100%25; '?' and '#' are encoded because
// they would otherwise start a query or a fragment.
TEST(QXPageEscaping, FileUrlsLoadNamesWithUrlCharacters) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"/photos/a b/it's #1?.jpg", L"file:///photos/a%20b/it%27s%20%231%3F.jpg"},
        {L"/photos/100%/x.jpg", L"file:///photos/100%25/x.jpg"},
        {L"/photos/\u5199\u771f.jpg", L"file:///photos/%E5%86%99%E7%9C%9F.jpg"},
    };
    for (const auto& [path, expected] : cases) {
        std::wstring url;
        ASSERT_TRUE(MakeFileURL(LQXPath(path), url));
        EXPECT_EQ(url, expected);
    }
    // The preset text shows that a refused relative path leaves the output as it was.
    std::wstring url = L"unchanged";
    EXPECT_FALSE(MakeFileURL(LQXPath(L"relative/x.jpg"), url));
    EXPECT_EQ(url, L"unchanged");
}

} // namespace
