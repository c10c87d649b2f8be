// Links clicked in real pages: from a page of the templates folder an action
// link runs its action on the UI thread once the page's handler has
// returned; from a remote page (served on the loopback address), from a
// frame of any kind inside a page of the program, or as a navigation the same
// link runs nothing and goes nowhere.

#include "framework/view/win/QXWinMFCBrowserView.h"

#include "framework/core/IQXAction.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/view/QXBrowserHandlerExecuteAction.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/win/testing/BrowserHostTesting.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"
#include "framework/core/testing/TemporaryFolder.h"

using namespace std::chrono_literals;
using hosttest::Html;
using hosttest::N;
using hosttest::W;

namespace {

constexpr auto kLoadTimeout = 60s;
const std::string kLink = "<a id=\"go\" href=\"http://vantile-action/ShowView%28PhotoAlbum|a+b%29\">go</a>";

// A page as the application makes them, which notes when its handler runs.
class LinkPage final : public QXBrowserView, public QXBrowserHandlerExecuteAction {
public:
    int documents = 0;
    bool inHandler = false;
    // Runs first in the handler, for every address asked about.
    std::function<void(const std::wstring& url)> onBefore;

    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancel) override {
        if (onBefore)
            onBefore(url);
        inHandler = true;
        QXResult result = QXBrowserHandlerExecuteAction::OnBeforeNavigate(browser, url, cancel);
        inHandler = false;
        return result;
    }
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        ++documents;
        return QXResult::Ok;
    }
};

struct Run {
    std::wstring arguments;
    bool onUiThread = false;
    bool insideHandler = false;
};

class RecordingAction final : public QXAction {
public:
    explicit RecordingAction(const LinkPage& page) : QXAction(L"ShowView", L"Vantile"), m_page(page) {}
    QXResult Execute(const std::wstring& arguments) override {
        runs.push_back({arguments, platform::IsUiThread(), m_page.inHandler});
        return QXResult::Ok;
    }
    std::vector<Run> runs;

private:
    const LinkPage& m_page;
};

class PageLinkClickTest : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXTestDirectoryService>(
                      resources.string(), folder.String() + "/user")),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(
                      std::make_shared<QXWinMFCMessageCallbackService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
        page = std::make_shared<LinkPage>();
        action = std::make_shared<RecordingAction>(*page);
        ASSERT_EQ(AddAction(action), QXResult::Ok);
        EXPECT_EQ(page->SetBrowserHandler(std::static_pointer_cast<IQXBrowserHandler>(page)), QXResult::Ok);
        ASSERT_EQ(page->Create(L"Links", [](const std::shared_ptr<IQXView>&, QXResult code) { return code; }),
                  QXResult::Ok);
        bool bars = false;
        EXPECT_EQ(page->Activate(bars), QXResult::Ok);
        EXPECT_EQ(page->Show(), QXResult::Ok);
        ASSERT_TRUE(RunUntil([&] { return page->documents == 1; }, kLoadTimeout)); // the blank start page
    }
    void TearDown() override {
        if (page) {
            EXPECT_EQ(page->Destroy({}), QXResult::Ok);
        }
        std::weak_ptr<LinkPage> gone = page;
        page.reset();
        action.reset();
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        RunUntilIdle();
        EXPECT_TRUE(gone.expired());
        HostFixture::TearDown();
    }

    bool Load(const std::wstring& url) {
        int before = page->documents;
        return page->Navigate(url.c_str()) == QXResult::Ok &&
               RunUntil([&] { return page->documents > before; }, kLoadTimeout);
    }
    std::wstring Location() {
        std::wstring url;
        EXPECT_EQ(page->GetLocationURL(url), QXResult::Ok);
        return url;
    }
    void Click() {
        EXPECT_EQ(page->ExecuteJavaScript(L"document.getElementById('go').click();"), QXResult::Ok);
    }

    // A page of a web site showing kLink, served by `server`.
    std::wstring RemotePage(qxtesting::QXTestHttpServer& server, const std::string& more = "",
                            const std::string& link = kLink) {
        std::string hex;
        for (unsigned char c : Html("Remote", link + more)) {
            static const char* digits = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return server.WideUrl("/hex?type=text/html&data=" + hex);
    }
    std::wstring HomePage(const std::string& body = kLink) {
        std::string home = platform::testing::WriteTextFile(
            resources, "templates/Glimmerbox/views/Home/index.html", Html("Home", body));
        std::wstring url;
        EXPECT_TRUE(LQXPath(W(home)).GetFileURL(url));
        return url;
    }

    qxtesting::TemporaryFolder folder;
    const std::filesystem::path resources = folder.Path() / "Glimmer box \xC3\xBC" / "resources";
    std::shared_ptr<LinkPage> page;
    std::shared_ptr<RecordingAction> action;
};

TEST_F(PageLinkClickTest, AnActionLinkActsFromTheProgramsOwnPageOnly) {
    const std::wstring homeUrl = HomePage();
    ASSERT_TRUE(Load(homeUrl));
    const std::wstring shown = Location();
    Click();
    ASSERT_TRUE(RunUntil([&] { return !action->runs.empty(); }, kLoadTimeout));
    EXPECT_EQ(action->runs[0].arguments, L"PhotoAlbum|a b");
    EXPECT_TRUE(action->runs[0].onUiThread);
    EXPECT_FALSE(action->runs[0].insideHandler);
    EXPECT_EQ(Location(), shown); // the link itself went nowhere

    // The same link in a page of a web site.
    qxtesting::QXTestHttpServer server;
    ASSERT_TRUE(server.Start());
    const std::wstring remote = RemotePage(server);
    ASSERT_TRUE(Load(remote));
    action->runs.clear();
    int documents = page->documents;
    Click();
    RunFor(300ms);
    RunUntilIdle();
    EXPECT_TRUE(action->runs.empty());
    EXPECT_EQ(Location(), remote);
    EXPECT_EQ(page->documents, documents);
}

// The program sends the browser of a remote page (one that keeps clicking its
// link) to one of its own pages: until that page has replaced the remote
// one, the browser already names the program's page, yet the remote page's
// clicks still run nothing.
TEST_F(PageLinkClickTest, ARemotePageLeavingForTheProgramsPageStillCannotAct) {
    qxtesting::QXTestHttpServer server;
    ASSERT_TRUE(server.Start());
    const std::wstring remote = RemotePage(
        server, "<script>setInterval(function () { document.getElementById('go').click(); }, 2);</script>");
    ASSERT_TRUE(Load(remote));
    RunFor(100ms);
    const std::wstring homeUrl = HomePage();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(page->Navigate(homeUrl.c_str()), QXResult::Ok);
        RunFor(25ms);
    }
    RunUntilIdle();
    EXPECT_TRUE(action->runs.empty());
}

// Frames inside a page of the program, each trying every way a link can
// take: a click on its own link, a link aimed at the top window, the top
// window's address set by script and a new window. The page itself (no
// Content-Security-Policy here, so the frames load) counts their tries
// through postMessage; none runs an action, while the page's own link and
// its "programlink" event do.
TEST_F(PageLinkClickTest, FramesInAProgramPageNeverAct) {
    const std::string tries =
        "<a id=\"own\" href=\"http://vantile-action/ShowView%28Frame%29\">own</a>"
        "<a id=\"top\" target=\"_top\" href=\"http://vantile-action/ShowView%28Top%29\">top</a>"
        "<script>var name = document.currentScript.dataset.name;"
        "setInterval(function () {"
        "  document.getElementById('own').click();"
        "  document.getElementById('top').click();"
        "  try { top.location.href = 'http://vantile-action/ShowView%28Script%29'; } catch (e) {}"
        "  window.open('http://vantile-action/ShowView%28Open%29');"
        "  parent.postMessage(name, '*');"
        "}, 20);</script>";
    auto withName = [&](const std::string& name) {
        std::string text = tries;
        text.replace(text.find("<script>"), 8, "<script data-name=\"" + name + "\">");
        return text;
    };
    auto base64 = [](const std::string& bytes) {
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
        std::string text(encoded);
        g_free(encoded);
        return text;
    };
    qxtesting::QXTestHttpServer server;
    ASSERT_TRUE(server.Start());
    const std::string remote = N(RemotePage(server, withName("remote"), ""));
    const std::string redirected = N(server.WideUrl("/redirect?code=302&to=")) + [&] {
        gchar* escaped =
            g_uri_escape_string(N(RemotePage(server, withName("redirected"), "")).c_str(), nullptr, FALSE);
        std::string text(escaped);
        g_free(escaped);
        return text;
    }();
    std::string srcdoc = Html("Inline", withName("srcdoc"));
    for (std::string::size_type at = 0; (at = srcdoc.find('"', at)) != std::string::npos; at += 6)
        srcdoc.replace(at, 1, "&quot;");
    const std::string body =
        kLink +
        "<script>var counts = {};"
        "window.addEventListener('message', function (e) { counts[e.data] = (counts[e.data] || 0) + 1; });"
        "function Tries() { var n = ['remote', 'redirected', 'data', 'srcdoc'].map(function (k) {"
        "  return counts[k] || 0; }); return String(Math.min.apply(null, n)); }"
        "function Announce() { document.dispatchEvent(new CustomEvent('programlink', "
        "  { detail: 'http://vantile-action/ShowView%28Event%29' })); return 'sent'; }</script>"
        "<iframe src=\"" +
        remote +
        "\"></iframe>"
        "<iframe src=\"" +
        redirected +
        "\"></iframe>"
        "<iframe src=\"data:text/html;base64," +
        base64(Html("Data", withName("data"))) +
        "\"></iframe>"
        "<iframe srcdoc=\"" +
        srcdoc + "\"></iframe>";
    ASSERT_TRUE(Load(HomePage(body)));
    const std::wstring shown = Location();
    auto leastTries = [&] {
        std::wstring text;
        EXPECT_EQ(
            page->CallJavaScriptFunctionWithCallback(L"Tries", [&](const std::wstring& t) { text = t; }),
            QXResult::Ok);
        return text.empty() ? 0 : std::stoi(N(text));
    };
    ASSERT_TRUE(RunUntil([&] { return leastTries() >= 5; }, kLoadTimeout)) << "every frame tried";
    RunUntilIdle();
    EXPECT_TRUE(action->runs.empty());
    EXPECT_EQ(Location(), shown);

    // The page's own link and its event still act.
    Click();
    ASSERT_TRUE(RunUntil([&] { return action->runs.size() == 1; }, kLoadTimeout));
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Announce", [](const std::wstring&) {}),
              QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return action->runs.size() == 2; }, kLoadTimeout));
    RunUntilIdle();
    ASSERT_EQ(action->runs.size(), 2u);
    EXPECT_EQ(action->runs[0].arguments, L"PhotoAlbum|a b");
    EXPECT_EQ(action->runs[1].arguments, L"Event");
}

// An area of an image map is a link like any other, a click on the text
// inside a link too.
TEST_F(PageLinkClickTest, AreasAndTheInsideOfLinksAct) {
    ASSERT_TRUE(
        Load(HomePage("<img usemap=\"#m\" width=\"10\" height=\"10\"><map name=\"m\">"
                      "<area id=\"area\" shape=\"rect\" coords=\"0,0,10,10\" "
                      "href=\"http://vantile-action/ShowView%28Area%29\"></map>"
                      "<a href=\"http://vantile-action/ShowView%28Inner%29\"><b id=\"inner\">in</b></a>")));
    EXPECT_EQ(page->ExecuteJavaScript(L"document.getElementById('area').click();"
                                      L"document.getElementById('inner').click();"),
              QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return action->runs.size() == 2; }, kLoadTimeout));
    EXPECT_EQ(action->runs[0].arguments, L"Area");
    EXPECT_EQ(action->runs[1].arguments, L"Inner");
}

// A script of a program page that sets its own address to a program link
// gets nowhere: only a click on a link or the "programlink" event speak for
// the page.
TEST_F(PageLinkClickTest, AScriptNavigationToAProgramLinkDoesNotAct) {
    ASSERT_TRUE(Load(HomePage()));
    EXPECT_EQ(page->ExecuteJavaScript(L"location.href = 'http://vantile-action/ShowView%28Script%29';"),
              QXResult::Ok);
    RunFor(300ms);
    RunUntilIdle();
    EXPECT_TRUE(action->runs.empty());
}

} // namespace
