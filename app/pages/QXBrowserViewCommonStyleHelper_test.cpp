/*
 * Checks the style helper along two routes. The first opens a page in the test browser with the
 * shipped style sheet and reads computed styles back, so the snippets, the sheet and the theme are
 * tested together; the second hands the helper a ScriptLog, which records the script texts, and
 * looks for marks in them. On the first route the helper has to be registered before full-screen
 * events can reach it, and the page passes it every completed document. Styles that depend on a
 * script are waited for, the others are read at once.
 */
#include "app/pages/QXBrowserViewCommonStyleHelper.h"

#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/ScriptLog.h"
#include "framework/core/IQXEventService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hosttest::W;

using pagetest::ScriptLog;

// A page of the test's own that links the shared style sheet and hands its
// documents to a style helper, as the application's pages do.
class StyledPage final : public hosttest::RecordingPage {
public:
    // Made with make_shared because the helper takes a shared pointer to itself while it handles a
    // document. Both parts are on, as for an ordinary page.
    std::shared_ptr<QXBrowserViewCommonStyleHelper> helper =
        std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                const std::wstring& url) override {
        (void)helper->OnDocumentComplete(browser, url); // always Ok
        // The base class comes second, so the helper has already been handed the browser and has
        // styled the document when the base class gets to see it.
        return RecordingPage::OnDocumentComplete(browser, url);
    }
};

// Pages opened through OpenStyledPage are kept in `opened`, which lets TearDown unregister each
// helper and destroy each page even when a test stops early at an ASSERT.
class CommonStyleTest : public pagetest::PageFixture {
protected:
    // Tells the listeners of the application client that full screen changed,
    // as the main frame does.
    void SetFullScreen(bool fullScreen) {
        // The client's own state changes before anyone is told, so a listener that asks the client
        // during the call finds the same value as in its argument.
        world->client->fullScreen = fullScreen;
        std::shared_ptr<IQXEventService> events;
        ASSERT_EQ(GetEventService(events), QXResult::Ok);
        QXListenerList listeners;
        ASSERT_EQ(events->GetListeners(EQXApplicationClient::kInterfaceName, listeners), QXResult::Ok);
        // The cast is unchecked. It rests on the list having been asked for under
        // EQXApplicationClient's interface name.
        for (const auto& listener : listeners)
            EXPECT_EQ(
                std::static_pointer_cast<EQXApplicationClient>(listener)->OnFullScreenChanged(fullScreen),
                QXResult::Ok);
    }
    std::string WriteStyledPage() {
        // The sheet comes from the shipped resources and is linked by its file address, so the
        // sizes and colours measured below are those the application's pages get.
        const fs::path sheet =
            pagetest::ShippedResources() / "templates/Glimmerbox/views/common/css/page.css";
        const std::string html = hosttest::Html(
            "Styled",
            "<main class=\"qx-page\"><header class=\"qx-header\"><h1>Albums</h1>"
            "<a class=\"qx-button qx-primary\" id=\"primary\" href=\"#\">Slideshow</a></header>"
            "<ul class=\"qx-grid\"><li><a class=\"qx-card\" href=\"#\"><span class=\"qx-card-body\">"
            "<span class=\"qx-card-title\">Summer</span><span class=\"qx-card-subtitle\">120 photos</span>"
            "</span></a></li></ul></main>",
            "<link rel=\"stylesheet\" href=\"" + platform::testing::FileUri(sheet.string()) + "\">");
        return platform::testing::WriteTextFile(pages.Path(), "styled/index.html", html);
    }
    // Uses EXPECT throughout because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns the page.
    std::shared_ptr<StyledPage> OpenStyledPage() {
        auto page = std::make_shared<StyledPage>();
        EXPECT_EQ(page->helper->Register(), QXResult::Ok);
        EXPECT_EQ(page->Open(), QXResult::Ok);
        // Waits for the document that Open itself brings before navigating. Otherwise a count of 2
        // below would not surely mean that the styled page has completed.
        EXPECT_TRUE(RunUntil([&] { return page->documents == 1; }));
        const std::string uri = platform::testing::FileUri(WriteStyledPage());
        EXPECT_EQ(page->Navigate(W(uri).c_str()), QXResult::Ok);
        EXPECT_TRUE(RunUntil([&] { return page->documents == 2; }));
        opened.push_back(page);
        return page;
    }
    // Each helper leaves the listeners before its page is destroyed, so no event reaches a helper
    // whose page is going. The base fixture is torn down last, since the pages and the event
    // service are still needed until then.
    void TearDown() override {
        for (auto& page : opened) {
            EXPECT_EQ(page->helper->Unregister(), QXResult::Ok);
            EXPECT_EQ(page->Destroy({}), QXResult::Ok);
        }
        opened.clear();
        PageFixture::TearDown();
    }
    // Reads a custom property as it applies to the root element, whether the sheet or a snippet
    // set it. The trim removes blanks that a custom property may keep from its declaration. `name`
    // is pasted between single quotes and must not contain one.
    std::wstring Property(IQXBrowser& page, const std::wstring& name) {
        return Evaluate(page, L"getComputedStyle(document.documentElement).getPropertyValue('" + name +
                                  L"').trim()");
    }

    qxtesting::TemporaryFolder pages{"qxstyled"};
    std::vector<std::shared_ptr<StyledPage>> opened;
};

TEST_F(CommonStyleTest, APageTakesTheThemesColoursAndKeepsClearOfTheBarInFullScreen) {
    auto page = OpenStyledPage();
    // Looks at the element's inline style, which holds only what a script has set there. A value
    // from the style sheet would not show, so a non-empty accent means the background snippet has
    // run.
    ASSERT_TRUE(
        WaitForScript(*page, L"document.documentElement.style.getPropertyValue('--qx-accent') !== ''"));
    // The default theme: a dark background with light text, in the theme's
    // background colour, under no picture.
    EXPECT_EQ(Property(*page, L"--qx-background"), L"#111417");
    // The same colour as the property above in the browser's computed form: hex 11, 14 and 17 are
    // 17, 20 and 23.
    EXPECT_EQ(Evaluate(*page, L"getComputedStyle(document.documentElement).backgroundColor"),
              L"rgb(17, 20, 23)");
    EXPECT_EQ(Evaluate(*page, L"getComputedStyle(document.body).color"), L"rgb(241, 243, 244)");
    EXPECT_EQ(Property(*page, L"--qx-background-image"), L"none");
    EXPECT_EQ(Evaluate(*page, L"document.documentElement.className"), L"");
    EXPECT_EQ(Evaluate(*page, L"getComputedStyle(document.body).marginTop"), L"0px");
    // The primary button is filled with the accent, and at least the target size.
    EXPECT_EQ(Evaluate(*page,
                       L"getComputedStyle(document.getElementById('primary')).backgroundColor === "
                       L"getComputedStyle(document.documentElement).getPropertyValue('--qx-accent') ? 'same' "
                       L": 'filled'"),
              L"filled");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('primary').getBoundingClientRect().height >= 36"),
              L"true");
    EXPECT_FALSE(SaveScreenshot("common-style").empty());

    // The margin is the top bar's: the bottom bar's height plays no part.
    world->bars->height = 40;
    world->bars->bottomHeight = 70;
    // In full screen the margin is the top bar's height plus 2: 40 gives 42px here, and a height
    // of 0 still gives 2px below. Had the bottom bar's 70 been counted, the result would differ
    // from 42px.
    SetFullScreen(true);
    EXPECT_TRUE(WaitForScript(*page, L"getComputedStyle(document.body).marginTop === '42px'"));
    world->bars->height = 0;
    // Full screen is already on. Telling the listeners again makes the helper run the margin
    // snippet afresh, which is how the changed bar height reaches the page.
    SetFullScreen(true);
    EXPECT_TRUE(WaitForScript(*page, L"getComputedStyle(document.body).marginTop === '2px'"));
    // Leaving full screen takes the margin to 0px, not to the 2px that a bar of height 0 leaves in
    // full screen.
    SetFullScreen(false);
    EXPECT_TRUE(WaitForScript(*page, L"getComputedStyle(document.body).marginTop === '0px'"));
}

TEST_F(CommonStyleTest, TheTouchModeMakesTargetsTouchSized) {
    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    // Switched on before the page opens, because the touch class is put on the root element by the
    // background snippet, which runs when the document completes.
    ASSERT_EQ(theme->EnableTouchUI(true), QXResult::Ok);
    auto page = OpenStyledPage();
    ASSERT_TRUE(WaitForScript(*page, L"document.documentElement.classList.contains('qx-touch')"));
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('primary').getBoundingClientRect().height >= 48"),
              L"true");
    EXPECT_FALSE(SaveScreenshot("common-style-touch").empty());
}

TEST_F(CommonStyleTest, TheThemesPictureIsPngFirstThenJpgAndOnlyWhenItIsThere) {
    struct Case {
        std::vector<std::string> files;
        std::wstring picture; // the file name in the page's URL, empty for none
    };
    // With both files there the png wins, the jpg is used only when it is alone, and with neither
    // the page gets no picture.
    const std::vector<Case> cases = {
        {{"Background.png", "Background.jpg"}, L"Background.png"},
        {{"Background.jpg"}, L"Background.jpg"},
        {{}, L""},
    };
    for (const auto& c : cases) {
        const fs::path frameFolder = fs::path(resources.Root()) / "themes/default/Vantile/frame";
        // Clears what the round before left. Removing a file that is not there is no error, so the
        // first round passes here too.
        fs::remove(frameFolder / "Background.png");
        fs::remove(frameFolder / "Background.jpg");
        for (const auto& file : c.files)
            resources.WriteTheme("default/Vantile/frame/" + file, "picture");
        auto browser = std::make_shared<ScriptLog>();
        auto helper = std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
        EXPECT_EQ(helper->OnDocumentComplete(browser, L"file:///page.html"), QXResult::Ok);
        // Must hold before the index below is used. The margin snippet runs first and the
        // background snippet second, so the latter is entry 1.
        ASSERT_EQ(browser->scripts.size(), 2u);
        const std::wstring& background = browser->scripts[1];
        if (c.picture.empty()) {
            // Without a picture the call carries false, an empty address and the theme's
            // background colour. With one it carries true, the file's browser address and
            // '#ffffff' as the third argument.
            EXPECT_NE(background.find(L"(false, \"\", '#111417'"), std::wstring::npos) << ToUTF8(background);
        } else {
            std::wstring url;
            ASSERT_TRUE(LQXPath(ToWide((frameFolder / ToUTF8(c.picture)).string())).GetBrowserURL(url));
            EXPECT_NE(background.find(L"(true, \"" + url + L"\", '#ffffff'"), std::wstring::npos)
                << ToUTF8(background);
        }
    }
}

TEST_F(CommonStyleTest, ABlankDocumentAGoneBrowserAndSwitchedOffPartsRunNothing) {
    auto browser = std::make_shared<ScriptLog>();
    auto helper = std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
    // The blank document must not even make the helper keep the browser. The two calls after it
    // would otherwise find a browser and run their snippets.
    EXPECT_EQ(helper->OnDocumentComplete(browser, L"about:blank"), QXResult::Ok);
    EXPECT_EQ(helper->OnFullScreenChanged(true), QXResult::Ok);
    EXPECT_EQ(helper->UpdateBrowserBackground(), QXResult::Ok);
    EXPECT_TRUE(browser->scripts.empty()) << "the blank page attached the browser";

    EXPECT_EQ(helper->OnDocumentComplete(browser, L"file:///page.html"), QXResult::Ok);
    // The earlier OnFullScreenChanged(true) has left no trace in the helper: the first real
    // document gets the margin for a window that is not in full screen.
    EXPECT_TRUE(browser->Ran(L"'0px'"));
    EXPECT_TRUE(browser->Ran(L"--qx-background"));
    browser->scripts.clear();
    // A later blank page keeps the browser; an empty one given keeps it too.
    EXPECT_EQ(helper->OnDocumentComplete(nullptr, L"file:///page.html"), QXResult::Ok);
    EXPECT_EQ(browser->scripts.size(), 2u);

    std::weak_ptr<ScriptLog> gone = browser;
    browser.reset();
    // The test held the only owning pointer. Were the helper to own the browser as well, it would
    // not have expired here, and the calls below would not meet a browser that is gone.
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(helper->OnFullScreenChanged(false), QXResult::Ok);
    EXPECT_EQ(helper->UpdateBrowserBackground(), QXResult::Ok);

    struct Switches {
        bool margin;
        bool background;
    };
    // Each round switches one part off and then triggers both through all three entry points. The
    // log must hold the mark of the part that is on and lack the other's.
    for (const Switches& s : {Switches{false, true}, Switches{true, false}}) {
        auto log = std::make_shared<ScriptLog>();
        auto part = std::make_shared<QXBrowserViewCommonStyleHelper>(s.margin, s.background);
        EXPECT_EQ(part->OnDocumentComplete(log, L"file:///page.html"), QXResult::Ok);
        EXPECT_EQ(part->OnFullScreenChanged(true), QXResult::Ok);
        EXPECT_EQ(part->UpdateBrowserBackground(), QXResult::Ok);
        EXPECT_EQ(log->Ran(L"--qx-top-margin"), s.margin);
        EXPECT_EQ(log->Ran(L"--qx-background"), s.background);
    }
}

// A script call lets other events run meanwhile (the real browser waits for
// its answer in a loop of its own): the user may leave the page then, which
// lets the page and its helper go. The helper still finishes the document
// it was styling, and goes once it has.
TEST_F(CommonStyleTest, AHelperLetGoWhileItsScriptRunsFinishesItsDocument) {
    auto browser = std::make_shared<ScriptLog>();
    auto owner = std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
    std::weak_ptr<QXBrowserViewCommonStyleHelper> helper = owner;
    // Runs inside the helper's first script call and drops the only outside owner, as a page does
    // that is closed meanwhile.
    browser->onScript = [&](const std::wstring&) { owner.reset(); };
    // A plain reference keeps nothing alive, so during the call the helper lives only by the
    // pointer it takes to itself.
    QXBrowserViewCommonStyleHelper& styling = *owner;
    EXPECT_EQ(styling.OnDocumentComplete(browser, L"file:///page.html"), QXResult::Ok);
    // That pointer lasts for the call only. Once it has returned nothing owns the helper, so a
    // reference kept elsewhere would show here.
    EXPECT_TRUE(helper.expired());
    EXPECT_TRUE(browser->Ran(L"--qx-top-margin"));
    // The background snippet is the second one, so it ran after the owner had let go.
    EXPECT_TRUE(browser->Ran(L"--qx-background"));
}

} // namespace
