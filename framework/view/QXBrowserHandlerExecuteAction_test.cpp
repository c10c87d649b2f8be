// The browser handler of every page: action links, event links, titles and
// the page's localised texts. A page here is a real QXBrowserView over the
// recording platform view; the host's events are called on it as the
// desktop host calls them. The resource folder lies below a folder whose
// name has a space and non-ASCII characters.

#include "framework/view/QXBrowserHandlerExecuteAction.h"

#include "framework/core/IQXAction.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/QXTextTemplate.h"
#include "framework/view/testing/NodeScript.h"
#include "framework/view/testing/RecordingPlatformBrowserView.h"
#include "platform/testing/MainLoopFixture.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using viewtest::Log;

// A page as the application makes them: a browser view that is its own
// browser handler and runs the locale snippet when its document completes.
class TestPage final : public QXBrowserView, public QXBrowserHandlerExecuteAction {
public:
    // The result goes back unchanged, so PageLocaleTest::Complete can compare it with the one it
    // expects.
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                const std::wstring& url) override {
        return RunLocaleScript(browser, url);
    }
    // Holds the events in the order they arrived. It grows until a test clears it, so a loop over
    // cases empties it before each one.
    std::vector<QXBrowserEvent> events;

protected:
    // Replaces the default that drops events. The event is delivered inside OnBeforeNavigate, so a
    // test can look at it right after Navigate without running the main loop.
    QXResult OnBrowserEvent(const std::shared_ptr<IQXBrowser>&, const QXBrowserEvent& event) override {
        events.push_back(event);
        return QXResult::Ok;
    }
};

// Records the argument text of every run.
class RecordingAction final : public QXAction {
public:
    explicit RecordingAction(const wchar_t* name) : QXAction(name, kFrameworkActionOwner) {}
    // Keeps the text itself and not just a count, because the tests check how the link was
    // decoded: ShowView%28Setting%29 must arrive here as Setting, without the brackets.
    QXResult Execute(const std::wstring& arguments) override {
        runs.push_back(arguments);
        return QXResult::Ok;
    }
    std::vector<std::wstring> runs;
};

// The parent folders come first because an ofstream creates none. Binary mode keeps the bytes as
// given, which the cases with a byte order mark or Windows line ends depend on, and an earlier
// file is replaced whole.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives the empty string and no error, so a caller that needs the
// content has to check for it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The browser URL of a path, percent-encoded as a browser reports it.
std::wstring BrowserURL(const fs::path& path) {
    std::wstring url;
    // An ASSERT cannot stand here, since it returns without a value. A failed conversion is
    // therefore recorded with its path and the function goes on to return what is in the URL.
    EXPECT_TRUE(LQXPath(ToWide(path.string())).GetBrowserURL(url)) << path;
    return url;
}

// Sets up the services, the ShowView action and one page whose platform view is a recording one.
// Tests steer the page through the platform view (its location and its result) and read the
// effects from showView->runs and page->events.
class PageLinksTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        // Only the folder is made. No index.html is written into it, and the tests still expect
        // links of that page to act, so the location is judged by its address.
        fs::create_directories(templates / "Glimmerbox/views/Home");
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXTestDirectoryService>(
                      resources.string(), folder.String() + "/user")),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(
                      std::make_shared<QXWinMFCMessageCallbackService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>()),
                  QXResult::Ok);
        // All four services are registered before this single call initialises them together.
        EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
        ASSERT_EQ(AddAction(showView), QXResult::Ok);
        // The page is a member built after the maker, so the last platform view the maker made is
        // the one of this page. The check is fatal because the next line and the tests dereference
        // it.
        platform = maker.last.lock();
        ASSERT_TRUE(platform);
        // By default the browser shows one of the program's own pages, so links act. A test that
        // wants another document overwrites this.
        platform->locationURL = homeURL;
    }
    void TearDown() override {
        page.reset();
        // The services end while the main loop fixture is still set up, the reverse of the order
        // in SetUp.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }

    // Runs the page's before-navigate handler as the host does; the cancel
    // flag it leaves.
    bool Navigate(const std::wstring& url, bool cancel = false) {
        // The handler takes `cancel` by reference and so writes into this function's own
        // parameter. Its starting value stands for a decision made before the handler was called.
        EXPECT_EQ(page->OnBeforeNavigate(browser, url.c_str(), cancel), QXResult::Ok);
        return cancel;
    }

    // The order of the members matters, as they are initialised from top to bottom: the paths
    // build on the folder, homeURL on templates, the maker on the log, and the page must come
    // after the maker to get a recording platform view.
    qxtesting::TemporaryFolder folder{"qxpage"};
    // The name is given as UTF-8 bytes. In homeURL the space turns into %20 and each of the other
    // bytes into its own % code.
    const fs::path resources = folder.Path() / "Glimmer box \xC3\xBC\xE5\x86\x99\xE7\x9C\x9F" / "resources";
    const fs::path templates = resources / "templates";
    const std::wstring homeURL = BrowserURL(templates / "Glimmerbox/views/Home/index.html");
    Log log;
    viewtest::RecordingPlatformMaker maker{log};
    std::shared_ptr<TestPage> page = std::make_shared<TestPage>();
    // The same object as `page`, seen through the interface the host passes to a handler. It
    // shares ownership of the page.
    std::shared_ptr<IQXBrowser> browser = page;
    // Set in SetUp. Tests write locationURL and result to decide what the browser reports, and
    // read the scripts it was asked to run.
    std::shared_ptr<viewtest::RecordingPlatformBrowserView> platform;
    std::shared_ptr<RecordingAction> showView = std::make_shared<RecordingAction>(L"ShowView");
};

TEST_F(PageLinksTest, TheFolderNameNeedsEncodingInAURL) {
    // Guards the premise of the other tests: with a plain folder name they would pass without ever
    // needing an address to be decoded.
    EXPECT_NE(homeURL.find(L"Glimmer%20box%20%C3%BC%E5%86%99%E7%9C%9F"), std::wstring::npos);
}

TEST_F(PageLinksTest, ActionLinksOfTheProgramsOwnPageAreCancelledAndQueued) {
    struct Case {
        std::wstring url;
        bool cancelled;
        std::vector<std::wstring> runs; // of ShowView
    };
    const std::vector<Case> cases = {
        {L"http://vantile-action/ShowView%28Setting%29", true, {L"Setting"}},
        {L"http://vantile-action/ShowView%28Setting%29/", true, {L"Setting"}},
        {L"http://vantile-action/ShowView%28Setting%29%2F", true, {L"Setting"}},
        {L"http://vantile-action/ShowView%28PhotoAlbum|a+b%7Cc%29", true, {L"PhotoAlbum|a b|c"}},
        {L"http://vantile-action/ShowView%28%E5%86%99%E7%9C%9F%29", true, {L"\u5199\u771f"}},
        {L"http://vantile-action/", true, {}},
        {L"http://vantile-action/NoSuchAction%28x%29", true, {}},
        {L"HTTP://vantile-action/ShowView%28Setting%29", false, {}},
        {L"https://www.example.com/ShowView%28Setting%29", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.url));
        showView->runs.clear();
        EXPECT_EQ(Navigate(c.url), c.cancelled);
        EXPECT_TRUE(Navigate(c.url, true)); // a cancel set before stays set
        // Nothing may have run yet: the action is only queued, and RunUntilIdle below is what lets
        // it run.
        EXPECT_TRUE(showView->runs.empty()) << "ran inside the handler";
        RunUntilIdle();
        std::vector<std::wstring> expected;
        for (const auto& run : c.runs)
            expected.insert(expected.end(), {run, run}); // navigated twice
        EXPECT_EQ(showView->runs, expected);
    }
}

TEST_F(PageLinksTest, LinksActOnlyWhileTheTopDocumentIsAPageOfTheTemplatesFolder) {
    const std::wstring templatesURL = BrowserURL(templates);
    struct Case {
        const char* name;
        std::wstring location;
        bool acts;
    };
    const std::vector<Case> cases = {
        {"the page", homeURL, true},
        {"with query and fragment", homeURL + L"?tab=1#top", true},
        {"dot components inside", templatesURL + L"/./Glimmerbox/../Glimmerbox/views/Home/index.html", true},
        {"remote sign-in page", L"https://accounts.example.com/o/oauth2/auth?client_id=x", false},
        {"the maker's page", L"http://www.example.com/others/", false},
        {"blank", L"about:blank", false},
        {"no location", L"", false},
        {"file outside", BrowserURL(resources / "other.html"), false},
        {"dot-dot out", templatesURL + L"/../other.html", false},
        {"encoded dot-dot out", templatesURL + L"/Glimmerbox/%2E%2E/%2e%2E/other.html", false},
        {"encoded slashes out", templatesURL + L"%2F..%2Fother.html", false},
        {"sibling with the same prefix", BrowserURL(resources / "templates-other/index.html"), false},
        {"the folder itself", templatesURL + L"/", false},
        {"with a host", L"file://localhost" + homeURL.substr(7), false},
        {"not decodable", templatesURL + L"/%FF.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The location is changed under the same page, so the handler has to ask for it at each
        // navigation and cannot keep an earlier answer.
        platform->locationURL = c.location;
        showView->runs.clear();
        page->events.clear();
        // Both links must be cancelled in every case; c.acts decides only whether they have an
        // effect.
        EXPECT_TRUE(Navigate(L"http://vantile-action/ShowView%28Home%29"));
        EXPECT_TRUE(Navigate(L"http://vantile-event/Reload/?from=test"));
        // Needed before the counts: without it a queued action would not have run yet and the
        // expected zero would prove nothing.
        RunUntilIdle();
        EXPECT_EQ(showView->runs.size(), c.acts ? 1u : 0u);
        EXPECT_EQ(page->events.size(), c.acts ? 1u : 0u);
    }

    // A browser that cannot tell its location runs nothing either.
    platform->locationURL = homeURL;
    // The address is a good one again, so the refusal that follows can come only from the failing
    // call.
    platform->result = QXResult::NotAvailable;
    showView->runs.clear();
    EXPECT_TRUE(Navigate(L"http://vantile-action/ShowView%28Home%29"));
    RunUntilIdle();
    EXPECT_TRUE(showView->runs.empty());
    EXPECT_FALSE(QXBrowserHandlerExecuteAction::IsTemplateDocument(nullptr));
}

TEST_F(PageLinksTest, EventLinksReachThePageParsed) {
    EXPECT_TRUE(Navigate(L"http://vantile-event/OnChangePhotoSliderIndex/?currentIndex=12"));
    // The parameters are split at & before they are decoded, so the %26 in a%26b stays part of the
    // value and gives a&b. The plus between the two encoded characters becomes a space.
    EXPECT_TRUE(Navigate(L"http://vantile-event/Pick/?name=%E5%86%99+%F0%9F%93%B7&x=a%26b"));
    EXPECT_TRUE(Navigate(L"http://vantile-event/"));          // no name: cancelled, not delivered
    EXPECT_FALSE(Navigate(L"http://vantile-events/Reload/")); // not an event link
    // Fatal because the lines below index into the list. Of the four links only the first two are
    // delivered.
    ASSERT_EQ(page->events.size(), 2u);
    EXPECT_EQ(page->events[0].name, L"OnChangePhotoSliderIndex");
    EXPECT_EQ(page->events[0].parameters, (std::map<std::wstring, std::wstring>{{L"currentIndex", L"12"}}));
    EXPECT_EQ(page->events[1].name, L"Pick");
    EXPECT_EQ(page->events[1].parameters,
              (std::map<std::wstring, std::wstring>{{L"name", L"\u5199 \U0001F4F7"}, {L"x", L"a&b"}}));
    EXPECT_EQ(page->OnNavigateComplete(browser, homeURL), QXResult::Ok);
}

// Adds what RunLocaleScript reads: the locale snippet below the templates folder and the Home
// page's texts in two languages.
class PageLocaleTest : public PageLinksTest {
protected:
    void SetUp() override {
        PageLinksTest::SetUp();
        // The real snippet is copied from the source tree, so the tests that run it in node
        // exercise the script that pages get.
        const fs::path shipped =
            fs::path(GLIMMERBOX_SOURCE_DIR) / "resources/templates/Vantile/views/common/js/locale.js";
        WriteFile(snippet, ReadFile(shipped));
        // ReadFile gives the empty string for a missing file, which would leave an empty snippet
        // here. The size is checked so that this stops the test at its cause.
        ASSERT_TRUE(fs::file_size(snippet) > 0) << shipped;
        // The titles differ between the languages, so the script a page got shows which file was
        // chosen.
        WriteFile(Texts("en"), "{\"title\": \"Home\"}");
        WriteFile(Texts("ja"), "{\"title\": \"\xE3\x83\x9B\xE3\x83\xBC\xE3\x83\xA0\"}");
    }
    // Mirrors the page's place below the templates folder:
    // templates/Glimmerbox/views/Home/index.html has its English texts in
    // locales/en/templates/Glimmerbox/views/Home/index.json.
    fs::path Texts(const std::string& language, const std::string& page = "Home") const {
        return resources / "locales" / language / "templates/Glimmerbox/views" / page / "index.json";
    }
    // The scripts that one completed document of `url` ran, with the result.
    std::vector<std::wstring> Complete(const std::wstring& url, QXResult expected = QXResult::Ok) {
        // Cleared first, so that the list returned holds the scripts of this one call. It is
        // returned by value and a later call does not change it.
        platform->scripts.clear();
        EXPECT_EQ(page->OnDocumentComplete(browser, url), expected);
        return platform->scripts;
    }
    // The locale snippet filled with `json` as the page gets it.
    std::wstring Filled(const std::wstring& json) {
        // Builds the expected script with the same template class, so comparing with it checks
        // which text was put in, not how it was escaped. The escaping is checked by running the
        // script in node, in TextsReachThePageExactlyAsWritten.
        QXTextTemplate text;
        EXPECT_TRUE(text.LoadFile(LQXPath(ToWide(snippet.string()))));
        text.ReplaceWithJavaScriptString(L"<%QXLocaleJSON%>", json);
        return text.GetSingleLineText();
    }
    const fs::path snippet = templates / "Vantile/views/common/js/locale.js";
};

TEST_F(PageLocaleTest, APageGetsTheTextsOfItsLanguageFromBelowAFolderWithSpacesAndNonASCII) {
    {
        // The setting holds for this block only. Of ja_JP.UTF-8 just the language counts, so the
        // texts come from locales/ja.
        qxtesting::ScopedEnvironment language("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(Complete(homeURL),
                  std::vector<std::wstring>{Filled(L"{\"title\": \"\u30db\u30fc\u30e0\"}")});
    }
    {
        // "C" names no language, and the English texts are expected.
        qxtesting::ScopedEnvironment language("LC_ALL", "C");
        EXPECT_EQ(Complete(homeURL), std::vector<std::wstring>{Filled(L"{\"title\": \"Home\"}")});
        // The query and the fragment play no part in finding the file of texts.
        EXPECT_EQ(Complete(homeURL + L"?tab=2#x").size(), 1u);
        // A page without a file of its own, and documents that are no page
        // of the templates folder, get nothing.
        EXPECT_TRUE(Complete(BrowserURL(templates / "Glimmerbox/views/About/index.html")).empty());
        // This address and the next end in the same path as the Home page, but one is remote and
        // the other lies beside the templates folder, so the ending alone must not be enough.
        EXPECT_TRUE(Complete(L"https://www.example.com/Glimmerbox/views/Home/index.html").empty());
        EXPECT_TRUE(Complete(BrowserURL(resources / "Glimmerbox/views/Home/index.html")).empty());
        EXPECT_TRUE(Complete(L"about:blank").empty());
    }
}

TEST_F(PageLocaleTest, TheFileGoesInAsOneStringLiteralWhateverItHolds) {
    qxtesting::ScopedEnvironment language("LC_ALL", "en_GB.UTF-8");
    const std::vector<std::pair<std::string, std::wstring>> files = {
        {"\xEF\xBB\xBF{\"t\":\"a\"}\r\n", L"{\"t\":\"a\"}\r\n"}, // the mark dropped
        {"{\"t\":\"it's \\\"</script>\"}", L"{\"t\":\"it's \\\"</script>\"}"},
        {"not JSON ' \" \n at all", L"not JSON ' \" \n at all"},
        {"\xC3\x28", L""}, // cannot be read as UTF-8: the empty text
    };
    for (const auto& [bytes, text] : files) {
        // The same file is rewritten for each case and its new text expected at once, so the texts
        // must be read anew for every document.
        WriteFile(Texts("en"), bytes);
        const auto scripts = Complete(homeURL);
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0], Filled(text));
        // The script has to be a single line even when the file has line breaks of its own, as in
        // the first and third cases.
        EXPECT_EQ(scripts[0].find_first_of(L"\r\n"), std::wstring::npos);
    }
}

TEST_F(PageLocaleTest, FailuresRunNothing) {
    qxtesting::ScopedEnvironment language("LC_ALL", "C");
    EXPECT_EQ(QXBrowserHandlerExecuteAction::RunLocaleScript(nullptr, homeURL), QXResult::NullArgument);
    // The order of the two removals matters. With texts but no snippet the result is NotAvailable;
    // once the texts are gone too, the page simply has none and the result is Ok.
    fs::remove(snippet);
    EXPECT_TRUE(Complete(homeURL, QXResult::NotAvailable).empty());
    // Without the file the snippet is never looked for.
    fs::remove(Texts("en"));
    EXPECT_TRUE(Complete(homeURL).empty());
}

// Runs the script a page got in node over a small stand-in of a document,
// and gives what the page then shows, one value a line.
std::string RunInStandInPage(const qxtesting::TemporaryFolder& work, const std::wstring& script) {
    // The three elements cover a text to replace, an attribute to replace and a key without a
    // text, which must keep its content. querySelectorAll understands only selectors of the form
    // [name]; any other makes it throw. dispatchEvent looks up a text through the event's detail,
    // which shows that a listener can use it.
    const std::wstring page = LR"(
var shown = [
  { attrs: { 'data-qx-text': 'greeting' }, textContent: 'Hello' },
  { attrs: { 'data-qx-text-title': 'tip', title: 'old tip' }, textContent: '' },
  { attrs: { 'data-qx-text': 'missing' }, textContent: 'kept' }
];
shown.forEach(function (e) {
  e.getAttribute = function (n) { return n in e.attrs ? e.attrs[n] : null; };
  e.setAttribute = function (n, v) { e.attrs[n] = String(v); };
});
var heard = [];
globalThis.window = globalThis;
globalThis.CustomEvent = function (type, init) { this.type = type; this.detail = init.detail; };
globalThis.document = {
  title: 'old title',
  querySelectorAll: function (s) {
    var name = /^\[(.+)\]$/.exec(s)[1];
    return shown.filter(function (e) { return name in e.attrs; });
  },
  dispatchEvent: function (e) { heard.push(e.type + ':' + e.detail.text('greeting', 'none')); }
};
)";
    // Prints one JSON array: the document's title, the three elements in order, then the events
    // heard. Without an event the last value is the empty string.
    const std::wstring report = LR"(
process.stdout.write(JSON.stringify([document.title, shown[0].textContent, shown[1].attrs.title,
  shown[2].textContent, heard.join(',')]));
)";
    viewtest::NodeRun run = viewtest::RunNodeOnText(work, "page.js", page + script + report);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return run.output;
}

TEST_F(PageLocaleTest, TextsReachThePageExactlyAsWritten) {
    if (viewtest::FindNode().empty())
        GTEST_SKIP() << "node is not installed (scripts/deps installs nodejs)";
    qxtesting::ScopedEnvironment language("LC_ALL", "C");
    // A folder of its own keeps page.js out of the resource tree under test.
    qxtesting::TemporaryFolder work("qxlocale");
    // Quotes, a backslash, markup, a script end, line breaks, U+2028 and
    // characters beyond ASCII, in a file with Windows line ends.
    WriteFile(Texts("en"), "{\r\n  \"title\": \"Ti\\\"tle</script>\",\r\n  \"texts\": {\r\n"
                           "    \"greeting\": \"He said \\\"hi\\\" \\\\ it's <b>bold</b>\\n"
                           "\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7\xE2\x80\xA8\",\r\n"
                           "    \"tip\": \"a\\ttab // not a comment */\"\r\n  }\r\n}\r\n");
    auto scripts = Complete(homeURL);
    ASSERT_EQ(scripts.size(), 1u);
    // The last value shows that exactly one qxlocale event was sent and that its lookup gave the
    // new greeting, not the fallback 'none'. "kept" belongs to the element whose key the file
    // lacks.
    EXPECT_EQ(RunInStandInPage(work, scripts[0]),
              "[\"Ti\\\"tle</script>\",\"He said \\\"hi\\\" \\\\ it's <b>bold</b>\\n"
              "\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7\xE2\x80\xA8\",\"a\\ttab // not a comment */\","
              "\"kept\",\"qxlocale:He said \\\"hi\\\" \\\\ it's <b>bold</b>\\n"
              "\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7\xE2\x80\xA8\"]");

    // A file that is no JSON leaves the page as it was, without an error.
    WriteFile(Texts("en"), "{\"title\": oops");
    // The script is still run, as the file's text is not checked before it goes in. The bad JSON
    // is met inside the page, where nothing changes and no event is sent.
    scripts = Complete(homeURL);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(RunInStandInPage(work, scripts[0]), "[\"old title\",\"Hello\",\"old tip\",\"kept\",\"\"]");
}

// Titles become the caption of the page's view on the view stack.
class PageBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override {
        // The name under which the test below shows the page and finds it again.
        name = L"Page";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        view = std::make_shared<TestPage>();
        return QXResult::Ok;
    }
};

TEST(PageTitleTest, TitlesOfTheTemplatesAreNoCaptions) {
    // The maker has to exist before world.Show builds the page. The platform view writes to this
    // log, while the captions are checked in world.log.
    Log platformLog;
    viewtest::RecordingPlatformMaker maker{platformLog};
    viewtest::ViewServiceWorld world({});
    // The page finds the view service through the service manager, so the one of this world is
    // registered there.
    EXPECT_EQ(GetServiceManager().RegisterService<IQXViewService>(world.service), QXResult::Ok);
    ASSERT_EQ(world.service->RegisterViewBuilder(std::make_shared<PageBuilder>()), QXResult::Ok);
    ASSERT_EQ(world.Show("Page"), QXResult::Ok);
    auto page = std::dynamic_pointer_cast<TestPage>(world.Find("Page"));
    ASSERT_TRUE(page);
    std::shared_ptr<IQXBrowser> browser = page;
    // The address is the same for every title, so a different outcome can come only from the
    // title.
    const std::wstring url = L"file:///t/index.html";

    // Drops what showing the page logged, so that only captions set by the titles are compared.
    world.log.clear();
    for (const wchar_t* title : {L"about:blank", L"index.html", L"About", L"INDEX.HTML"})
        EXPECT_EQ(page->OnTitleChange(browser, url, title), QXResult::Ok);
    // The two special titles are matched exactly: index.html is skipped, but INDEX.HTML becomes a
    // caption.
    EXPECT_EQ(world.log, (Log{"Caption(About)", "Caption(INDEX.HTML)"}));

    // A page that is not on the stack leaves the captions as they are.
    auto loose = std::make_shared<TestPage>();
    world.log.clear();
    EXPECT_EQ(loose->OnTitleChange(loose, url, L"Loose"), QXResult::Ok);
    EXPECT_TRUE(world.log.empty());
    loose.reset();
    page.reset();
}

} // namespace
