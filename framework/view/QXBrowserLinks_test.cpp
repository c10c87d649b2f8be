/*
 * Runs the parsers of action and event links over tables of URLs, each row giving a URL, whether
 * it should parse and what should come out. Both tests loop over their rows, put the URL in the
 * failure trace and fill the output with marker values first, so that a refused link can be seen
 * to leave it alone. The rows collect the edge cases of the format: repeated slashes, encoded
 * separators, non-ASCII text, escapes cut short and prefixes that differ only in case.
 */
#include "framework/view/QXBrowserLinks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Decoding comes before the slash is cut, so `%29/` and `%29%2F` both end as `)`, while `%29//`
// loses one slash and keeps the other. In `100%25%2` the first escape becomes '%' and the second,
// cut short, stays as written, giving `100%%2`.
TEST(QXBrowserLinks, ActionLinksDecodeAndLoseOneTrailingSlash) {
    struct Case {
        std::wstring url;
        bool link;
        // Compared only when `link` is true; the rows that are refused leave it empty.
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {L"http://vantile-action/ShowView%28Setting%29", true, L"ShowView(Setting)"},
        {L"http://vantile-action/ShowView%28Setting%29/", true, L"ShowView(Setting)"},
        {L"http://vantile-action/ShowView%28Setting%29%2F", true, L"ShowView(Setting)"},
        {L"http://vantile-action/ShowView%28Setting%29//", true, L"ShowView(Setting)/"},
        {L"http://vantile-action/ShowView%28PhotoAlbum|site|account|album%29", true,
         L"ShowView(PhotoAlbum|site|account|album)"},
        {L"http://vantile-action/Show+View%28a+b%7cc%7Cd%29", true, L"Show View(a b|c|d)"},
        {L"http://vantile-action/ShowView%28%E5%86%99%E7%9C%9F%20%F0%9F%93%B7%29", true,
         L"ShowView(\u5199\u771f \U0001F4F7)"},
        {L"http://vantile-action/ShowView(\u5199\u771f)", true, L"ShowView(\u5199\u771f)"},
        {L"http://vantile-action/100%25%2", true, L"100%%2"},
        // Bytes that are not UTF-8 end the text there.
        {L"http://vantile-action/Go%28%FF%29", true, L"Go("},
        {L"http://vantile-action/", true, L""},
        {L"http://vantile-action//", true, L""},
        {L"HTTP://vantile-action/x", false, L""},
        {L"http://Vantile-Action/x", false, L""},
        {L"http://vantile-action", false, L""},
        {L"https://vantile-action/x", false, L""},
        {L" http://vantile-action/x", false, L""},
        {L"http://vantile-event/x", false, L""},
    };
    for (const auto& c : cases) {
        // Copies each wide character into a char. That is exact for ASCII only, which is enough
        // for a failure message.
        SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
        EXPECT_EQ(IsActionLink(c.url), c.link);
        std::wstring text = L"untouched";
        EXPECT_EQ(ParseActionLink(c.url, text), c.link);
        EXPECT_EQ(text, c.link ? c.text : L"untouched");
    }
}

// In `a=1&b=&c&a=2&&d=x=y` the second `a` is dropped, `b=` and `c` both get an empty value, the
// gap in `&&` adds nothing and `d` keeps `x=y`.
TEST(QXBrowserLinks, EventLinksGiveTheirNameAndDecodedPairs) {
    using Pairs = std::map<std::wstring, std::wstring>;
    struct Case {
        std::wstring url;
        bool parsed;
        std::wstring name;
        Pairs parameters;
    };
    const std::vector<Case> cases = {
        {L"http://vantile-event/OnChangePhotoSliderIndex/?currentIndex=12",
         true,
         L"OnChangePhotoSliderIndex",
         {{L"currentIndex", L"12"}}},
        {L"http://vantile-event/LoadNextItem/", true, L"LoadNextItem", {}},
        {L"http://vantile-event/Reload", true, L"Reload", {}},
        {L"http://vantile-event/Reload?", true, L"Reload", {}},
        {L"http://vantile-event/Pick/?a=1&b=&c&a=2&&d=x=y",
         true,
         L"Pick",
         {{L"a", L"1"}, {L"b", L""}, {L"c", L""}, {L"d", L"x=y"}}},
        {L"http://vantile-event/Pick/?q=a%26b%3Dc+d&%E5%90%8D=%E5%86%99%E7%9C%9F",
         true,
         L"Pick",
         {{L"q", L"a&b=c d"}, {L"\u540d", L"\u5199\u771f"}}},
        {L"http://vantile-event/On%20Change/?k=v", true, L"On Change", {{L"k", L"v"}}},
        {L"http://vantile-event/", false, L"", {}},
        {L"http://vantile-event//?k=v", false, L"", {}},
        {L"http://vantile-event/?k=v", false, L"", {}},
        {L"HTTP://vantile-event/Reload", false, L"", {}},
        {L"http://vantile-action/Reload", false, L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
        // Starts filled, so a successful parse has to replace the old name and pairs, not add to
        // them: the rows without a query expect an empty map.
        QXBrowserEvent event{L"untouched", {{L"k", L"v"}}};
        EXPECT_EQ(ParseEventLink(c.url, event), c.parsed);
        if (c.parsed) {
            // Asked only of rows that parse, since a URL can carry the prefix and still be refused
            // for its empty name.
            EXPECT_TRUE(IsEventLink(c.url));
            EXPECT_EQ(event.name, c.name);
            EXPECT_EQ(event.parameters, c.parameters);
        } else {
            EXPECT_EQ(event.name, L"untouched");
        }
    }
}

} // namespace
