/*
 * Shows the message page through the view service in a browser and compares what stands in its
 * document with the locale files on disk. The fixture registers the page's builder and asks for
 * the current language; Show opens a page and hands back its browser, and TextOf reads the
 * expected wording from the same file the page is told to use. Texts arrive by script after the
 * document has loaded, so the tests wait for window.QXLocale before they read them. The last test
 * needs no page: it checks how an argument text becomes a file path.
 */
#include "app/pages/QXMessageView.h"

#include "app/pages/QXMessageTexts.h"
#include "app/pages/QXViewBuilders.h"
#include "app/pages/testing/PageTesting.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/view/QXViewService.h"

#include <string>
#include <vector>

namespace {

// SetUp must have run before the helpers are used: the view service lives in the base fixture's
// world, and both TextOf and the files the tests write need the language code for their path.
class MessagePageTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // ShowView names its view by text, so the builder has to be registered before the first
        // Show.
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<QXViewBuilderMessage>()), QXResult::Ok);
        std::shared_ptr<IQXLocaleService> locale;
        ASSERT_EQ(GetLocaleService(locale), QXResult::Ok);
        ASSERT_EQ(locale->GetLanguageCode(language), QXResult::Ok);
    }
    // Shows the message page for `messageText` and waits until it has loaded
    // and its texts had their chance to arrive.
    std::shared_ptr<IQXBrowser> Show(const std::wstring& messageText) {
        // The checks in here are EXPECT, because ASSERT returns without a value and this method
        // has one to return. A caller therefore asserts the returned page itself before it uses
        // it.
        EXPECT_EQ(world->views->ShowView(L"Message", messageText), QXResult::Ok);
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        // The active view is itself the browser, so the cast gives the page under test; null here
        // means that no browser view came up.
        auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        EXPECT_TRUE(WaitForDocument(*page, L"/Glimmerbox/views/Message/index.html"));
        // The style helper ran: the theme's colours are in.
        EXPECT_TRUE(
            WaitForScript(*page, L"document.documentElement.style.getPropertyValue('--qx-accent') !== ''"));
        return page;
    }
    // The text of `key` in a locale file of the test's language.
    std::wstring TextOf(const std::string& file, const std::wstring& key) {
        auto document = std::make_shared<QXJSONDocument>();
        const std::string path = resources.Root() + "/locales/" + ToUTF8(language) + "/templates/" + file;
        EXPECT_TRUE(LoadJSONFile(LQXPath(ToWide(path)), document)) << path;
        std::wstring text;
        const QXJSONValue* texts = nullptr;
        // The pointer stays null unless the root is an object with this member, so a wrong file
        // fails the expectation below instead of being indexed.
        if (document->IsObject() && document->HasMember(L"texts"))
            texts = &(*document)[L"texts"];
        EXPECT_TRUE(texts && GetJSONString(*texts, key, text));
        return text;
    }
    std::wstring Heading(IQXBrowser& page) {
        return Evaluate(page, L"document.getElementById('message-heading').textContent");
    }

    std::wstring language;
    // The heading the page's own markup carries. Finding it after a load shows that no file's
    // heading replaced it.
    const std::wstring ownHeading = L"Something needs your attention";
};

TEST_F(MessagePageTest, ShowsTheTextsOfTheNamedFileInTheUsersLanguage) {
    auto page = Show(L"Glimmerbox/views/NewAccount/msg-err.json");
    ASSERT_TRUE(page);
    const std::wstring heading = TextOf("Glimmerbox/views/NewAccount/msg-err.json", L"message.heading");
    // window.QXLocale exists once the texts have been put in and stays undefined when there were
    // none, so waiting for it keeps the heading from being read too early.
    ASSERT_TRUE(WaitForScript(*page, L"window.QXLocale !== undefined"));
    EXPECT_EQ(Heading(*page), heading);
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('message-body').textContent"),
              TextOf("Glimmerbox/views/NewAccount/msg-err.json", L"message.body"));
    // The way back has the keyboard's focus and is a touch-friendly button.
    EXPECT_TRUE(WaitForScript(*page, L"document.activeElement.id === 'message-back'"));
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('message-back').getAttribute('href')"),
              L"http://vantile-action/PreviousView");
    // The shared design is there: the page's background is the theme's.
    EXPECT_EQ(Evaluate(*page, L"getComputedStyle(document.documentElement).backgroundColor"),
              L"rgb(17, 20, 23)");
    EXPECT_FALSE(SaveScreenshot("message-page").empty());
}

TEST_F(MessagePageTest, AnotherExtensionOrNoneReadsTheJsonFileOfThatName) {
    // The lookup puts ".json" in place of ".txt" and adds it where there is no extension, so both
    // names end at msg-err.json.
    for (const std::wstring& text : {std::wstring(L"Glimmerbox/views/NewAccount/msg-err.txt"),
                                     std::wstring(L"Glimmerbox/views/NewAccount/msg-err")}) {
        auto page = Show(text);
        ASSERT_TRUE(page);
        ASSERT_TRUE(WaitForScript(*page, L"window.QXLocale !== undefined"));
        EXPECT_EQ(Heading(*page), TextOf("Glimmerbox/views/NewAccount/msg-err.json", L"message.heading"));
    }
}

// A file of hostile texts shows them as text: nothing in them runs, and the
// markup of the page stays as it is.
TEST_F(MessagePageTest, HostileTextsShowAsTextAndRunNothing) {
    const std::string lang = ToUTF8(language);
    // The file is valid JSON, so it is accepted and its values reach the page. The heading tries
    // markup, the body tries to close a single-quoted script string, and the note does the same
    // with a double-quoted one.
    resources.WriteLocale(lang + "/templates/Test/hostile.json",
                          R"({"title": "</title><script>document.title='ran'</script>",
                              "texts": {"message.heading": "<img src=x onerror=\"window.ran=1\">",
                                        "message.body": "'); ShowView(Setting); ('",
                                        "message.note": "\"); window.ran = 2; (\""}})");
    auto page = Show(L"Test/hostile.json");
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForScript(*page, L"window.QXLocale !== undefined"));
    // textContent gives back the tags literally only if they were put in as text; parsed as
    // markup, the img would leave the heading's text empty.
    EXPECT_EQ(Heading(*page), L"<img src=x onerror=\"window.ran=1\">");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('message-body').textContent"),
              L"'); ShowView(Setting); ('");
    EXPECT_EQ(Evaluate(*page, L"document.title"), L"</title><script>document.title='ran'</script>");
    EXPECT_EQ(Evaluate(*page, L"document.getElementsByTagName('img').length"), L"0");
    // Script that ran from the heading or the note would have left 1 or 2 here. String() turns the
    // missing value into a text that can be compared.
    EXPECT_EQ(Evaluate(*page, L"String(window.ran)"), L"undefined");
}

// Paths that leave the locale folder, and files that are not page texts,
// leave the page's own wording.
TEST_F(MessagePageTest, PathsOutsideTheLocaleFolderAndFilesThatAreNoTextsLeaveThePageAsItIs) {
    const std::string lang = ToUTF8(language);
    resources.WriteLocale(lang + "/templates/Test/code.json", "\"); window.ran = 1; (\"");
    resources.WriteLocale(lang + "/templates/Test/list.json", "[\"message.heading\"]");
    resources.WriteLocale(lang + "/templates/Test/title.json", "{\"title\": 5}");
    // This is the full path of a file that exists, as are the targets of the two paths with ".."
    // below, so it is the form of the path that gets them refused and not a missing file.
    const std::wstring outside = ToWide(resources.Root()) + L"/locales/" + language +
                                 L"/templates/Glimmerbox/views/NewAccount/msg-err.json";
    // After the three paths come a file that is not JSON, one whose root is a list, one whose
    // title is a number, a name without a file and an empty text.
    for (const std::wstring& text :
         {std::wstring(L"../../" + language + L"/templates/Glimmerbox/views/NewAccount/msg-err.json"),
          std::wstring(L"Glimmerbox/../../templates/Glimmerbox/views/NewAccount/msg-err.json"), outside,
          std::wstring(L"Test/code.json"), std::wstring(L"Test/list.json"), std::wstring(L"Test/title.json"),
          std::wstring(L"a|b"), std::wstring(L"")}) {
        auto page = Show(text);
        ASSERT_TRUE(page);
        // No texts come, so there is no event to wait for; Show has already waited for the
        // document and the theme's colours.
        EXPECT_EQ(Evaluate(*page, L"String(window.QXLocale)"), L"undefined") << ToUTF8(text);
        EXPECT_EQ(Heading(*page), ownHeading) << ToUTF8(text);
        EXPECT_EQ(Evaluate(*page, L"String(window.ran)"), L"undefined");
    }
}

TEST_F(MessagePageTest, ShowingThePageAgainReloadsAndRefillsIt) {
    const std::string lang = ToUTF8(language);
    resources.WriteLocale(lang + "/templates/Test/second.json",
                          "{\"texts\": {\"message.heading\": \"Second\"}}");
    auto first = Show(L"Glimmerbox/views/NewAccount/msg-err.json");
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitForScript(*first, L"window.QXLocale !== undefined"));
    // A property of window lasts as long as its document, so the marker tells a fresh load from
    // the old document shown again.
    ASSERT_EQ(first->ExecuteJavaScript(L"window.marker = 1;"), QXResult::Ok);
    auto second = Show(L"Test/second.json");
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitForScript(*second, L"window.QXLocale !== undefined"));
    EXPECT_EQ(Heading(*second), L"Second");
    // The page below is blanked while it is hidden.
    std::wstring url;
    // Blanking is a navigation and takes time. Waiting for it also means that the wait after
    // PreviousView cannot be met by the document loaded first.
    EXPECT_TRUE(
        RunUntil([&] { return first->GetLocationURL(url) == QXResult::Ok && url == L"about:blank"; }));

    ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    EXPECT_TRUE(WaitForDocument(*first, L"/Glimmerbox/views/Message/index.html"));
    ASSERT_TRUE(WaitForScript(*first, L"window.QXLocale !== undefined"));
    // The page is filled once per load, so the new load has to bring the first file's heading
    // back.
    EXPECT_EQ(Heading(*first), TextOf("Glimmerbox/views/NewAccount/msg-err.json", L"message.heading"));
    EXPECT_EQ(Evaluate(*first, L"String(window.marker)"), L"undefined");
}

TEST(QXMessageTexts, AFileNamedBelowTheLocaleFolderOnly) {
    // The lookup must leave its output alone when it refuses, and this value makes a change
    // visible.
    LQXPath file(L"/unchanged");
    // Without a directory service nothing is found.
    EXPECT_FALSE(FindMessageTextsFile(L"Glimmerbox/views/NewAccount/msg-err.json", L"en", file));
    ASSERT_EQ(GetServiceManager().RegisterService<IQXDirectoryService>(
                  std::make_shared<QXTestDirectoryService>("/res", "/user")),
              QXResult::Ok);
    ASSERT_EQ(GetServiceManager().InitializeAll(), QXResult::Ok);
    // Each pair is an argument text and the path it gives, where an empty path means refused. Only
    // a segment that is exactly ".." is refused: "..x" and "y.." pass, and "%2e%2e" is not
    // decoded. "x/.." is refused although it would stay inside the folder. The explicit length 3
    // keeps the null character in the last text, which would otherwise be just "x".
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"Glimmerbox/views/NewAccount/msg-err.json",
         L"/res/locales/en/templates/Glimmerbox/views/NewAccount/msg-err.json"},
        {L"Glimmerbox/views/NewAccount/msg-err.txt",
         L"/res/locales/en/templates/Glimmerbox/views/NewAccount/msg-err.json"},
        {L"Glimmerbox/views/NewAccount/msg-err",
         L"/res/locales/en/templates/Glimmerbox/views/NewAccount/msg-err.json"},
        {L"a|b", L"/res/locales/en/templates/a|b.json"},
        {L"./x/%2e%2e/y.json", L"/res/locales/en/templates/./x/%2e%2e/y.json"},
        {L"..x/y..", L"/res/locales/en/templates/..x/y..json"},
        {L"../en/templates/x.json", L""},
        {L"x/../../y.json", L""},
        {L"x/..", L""},
        {L"..", L""},
        {L"/etc/passwd", L""},
        {L"", L""},
        {std::wstring(L"x\0y", 3), L""},
    };
    for (const auto& [text, expected] : cases) {
        // A fresh path for each case, so that one result cannot pass for the next.
        LQXPath found(L"/unchanged");
        EXPECT_EQ(FindMessageTextsFile(text, L"en", found), !expected.empty()) << ToUTF8(text);
        std::wstring path;
        ASSERT_TRUE(found.GetString(path));
        EXPECT_EQ(path, expected.empty() ? L"/unchanged" : expected) << ToUTF8(text);
    }
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

} // namespace
