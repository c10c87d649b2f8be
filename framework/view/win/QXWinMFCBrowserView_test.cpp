// The browser host with a real WebKit web view in a shown main frame, driven
// through the portable QXBrowserView the way pages drive it.

#include "framework/view/win/QXWinMFCBrowserView.h"

#include "framework/core/LQXPath.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/view/QXBrowserJavaScriptFunctionResult.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/win/testing/BrowserHostTesting.h"
#include "platform/MainFrameWindow.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using hosttest::Html;
using hosttest::N;
using hosttest::RecordingPage;
using hosttest::W;

namespace {

constexpr auto kLoadTimeout = 60s;

class BrowserHostTest : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The host's own maker, keeping each platform view it makes.
        SetPlatformBrowserViewMaker([this](std::shared_ptr<IQXView>& view) {
            auto made = std::make_shared<QXWinMFCBrowserView>(frame);
            // A loaded machine can be slow to answer.
            made->SetScriptTimeout(60s);
            platformViews.push_back(made);
            view = made;
            return QXResult::Ok;
        });
    }
    void TearDown() override {
        // A page that a test destroyed itself answers NullArgument here.
        for (auto& page : pages)
            (void)page->Destroy({});
        std::vector<std::weak_ptr<RecordingPage>> gone(pages.begin(), pages.end());
        pages.clear();
        RunUntilIdle();
        for (auto& page : gone)
            EXPECT_TRUE(page.expired()) << "a destroyed page stayed alive";
        HostFixture::TearDown();
    }

    std::shared_ptr<RecordingPage> NewPage() {
        auto page = std::make_shared<RecordingPage>();
        pages.push_back(page);
        return page;
    }
    std::shared_ptr<QXWinMFCBrowserView> PlatformOf(std::size_t index) {
        return index < platformViews.size() ? platformViews[index].lock() : nullptr;
    }
    std::string WritePage(const std::string& relative, const std::string& html) {
        return platform::testing::WriteTextFile(folder.Path(), relative, html);
    }
    std::string Uri(const std::string& path) { return platform::testing::FileUri(path); }
    // Opens the page (RecordingPage::Open) and waits for its blank start
    // document.
    bool Open(RecordingPage& page) {
        return page.Open() == QXResult::Ok && RunUntil([&] { return page.documents == 1; }, kLoadTimeout);
    }
    // Navigates the page and waits for its next document.
    bool Load(RecordingPage& page, const std::string& uri) {
        int before = page.documents;
        if (page.Navigate(W(uri).c_str()) != QXResult::Ok)
            return false;
        return RunUntil([&] { return page.documents > before; }, kLoadTimeout);
    }

    qxtesting::TemporaryFolder folder;
    std::vector<std::shared_ptr<RecordingPage>> pages;
    std::vector<std::weak_ptr<QXWinMFCBrowserView>> platformViews;
};

// A page of the template folder: its document, a style sheet and a script
// beside it, in folders whose names have blanks and letters beyond ASCII.
TEST_F(BrowserHostTest, ATemplatePageLoadsFromAPathWithABlankAndNonAsciiLetters) {
    const std::string dir = "Vorlagen äöü/Seite 日本";
    WritePage(dir + "/css/page.css", "body { background: rgb(10, 20, 30); }");
    WritePage(dir + "/js/page.js", "function Greeting() { return 'Grüße aus ' + document.title; }");
    WritePage(dir + "/index.html", Html("Übersicht", "<p>ok</p>",
                                        "<link rel=\"stylesheet\" href=\"css/page.css\">"
                                        "<script src=\"js/page.js\"></script>"));
    LQXPath path(W(folder.String() + "/" + dir + "/index.html"));
    std::wstring programUrl;
    std::wstring browserUrl;
    ASSERT_TRUE(path.GetFileURL(programUrl));
    ASSERT_TRUE(path.GetBrowserURL(browserUrl));

    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    // The program's own form (nothing encoded) and the encoded form.
    for (const std::wstring& url : {programUrl, browserUrl}) {
        ASSERT_TRUE(Load(*page, N(url))) << N(url);
        std::wstring text;
        EXPECT_EQ(
            page->CallJavaScriptFunctionWithCallback(L"Greeting", [&](const std::wstring& t) { text = t; }),
            QXResult::Ok);
        EXPECT_EQ(text, L"Grüße aus Übersicht");
        std::wstring name;
        std::wstring location;
        EXPECT_EQ(page->GetLocationName(name), QXResult::Ok);
        EXPECT_EQ(name, L"Übersicht");
        EXPECT_EQ(page->GetLocationURL(location), QXResult::Ok);
        EXPECT_EQ(location, browserUrl);
        // The style sheet beside the page applied.
        EXPECT_EQ(page->ExecuteJavaScript(L"window.bg = getComputedStyle(document.body).backgroundColor; "
                                          L"window.Bg = function() { return bg; };"),
                  QXResult::Ok);
        EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Bg", [&](const std::wstring& t) { text = t; }),
                  QXResult::Ok);
        EXPECT_EQ(text, L"rgb(10, 20, 30)");
    }
}

// The handler hears before-navigate, navigate-complete and one document per
// navigation; a cancelled navigation ends at its question.
TEST_F(BrowserHostTest, NavigationEventsReachTheHandlerInOrder) {
    std::string first = Uri(WritePage("first.html", Html("First", "<iframe src=\"frame.html\"></iframe>")));
    std::string frameUri = Uri(WritePage("frame.html", Html("Frame", "inner")));
    std::string second = Uri(WritePage("second.html", Html("Second", "second")));
    auto page = NewPage();
    page->cancel = [](const std::string& url) { return url.rfind("http://vantile-action/", 0) == 0; };
    ASSERT_TRUE(Open(*page));
    ASSERT_TRUE(RunUntil([&] { return page->documents == 1; }, kLoadTimeout)); // the blank start page
    EXPECT_EQ(page->events, (std::vector<std::string>{"before about:blank", "navigate about:blank",
                                                      "document about:blank"}));

    // A page with a frame: the frame asks too, the document completes once.
    page->events.clear();
    ASSERT_TRUE(Load(*page, first));
    EXPECT_EQ(page->ExecuteJavaScript(L"document.readyState"), QXResult::Ok);
    RunUntilIdle();
    EXPECT_EQ(page->events, (std::vector<std::string>{"before " + first, "navigate " + first,
                                                      "before " + frameUri, "document " + first}));
    EXPECT_TRUE(RunUntil(
        [&] { return std::count(page->titles.begin(), page->titles.end(), first + " First") == 1; }));

    // Program links that come as navigations, from the program or from a
    // link in a page that is not one of the program's pages, are cancelled
    // before the handler hears of them.
    page->events.clear();
    EXPECT_EQ(page->Navigate(L"http://vantile-action/ShowView%28Home%29"), QXResult::Ok);
    EXPECT_EQ(page->ExecuteJavaScript(L"var a = document.createElement('a');"
                                      L"a.href = 'http://vantile-action/PreviousView'; a.click();"),
              QXResult::Ok);
    ASSERT_TRUE(Load(*page, second));
    EXPECT_EQ(page->events,
              (std::vector<std::string>{"before " + second, "navigate " + second, "document " + second}));
    std::wstring location;
    EXPECT_EQ(page->GetLocationURL(location), QXResult::Ok);
    EXPECT_EQ(N(location), second);
}

// Links of the page to the program never go to the network; a new window is
// asked for but never opened.
TEST_F(BrowserHostTest, ProgramLinksAndNewWindowsGoNowhere) {
    std::string start = Uri(WritePage("start.html", Html("Start", "<a id=\"blank\" href=\"other.html\" "
                                                                  "target=\"_blank\">new</a>")));
    std::string other = Uri(WritePage("other.html", Html("Other", "")));
    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    ASSERT_TRUE(Load(*page, start));
    GList* toplevels = gtk_window_list_toplevels();
    guint windowsBefore = g_list_length(toplevels);
    g_list_free(toplevels);

    page->events.clear();
    int documents = page->documents;
    EXPECT_EQ(page->Navigate(L"http://vantile-event/Resize/?width=1"), QXResult::Ok);
    EXPECT_EQ(page->ExecuteJavaScript(L"location.href = 'http://vantile-action/Back';"
                                      L"window.open('other.html?opened');"
                                      L"document.getElementById('blank').click();"),
              QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return page->events.size() == 2; }));
    RunFor(200ms);
    RunUntilIdle();
    // The page's own requests come in the engine's order; the program links
    // never reach the handler.
    std::sort(page->events.begin(), page->events.end());
    EXPECT_EQ(page->events, (std::vector<std::string>{"before " + other, "before " + other + "?opened"}));
    EXPECT_EQ(page->documents, documents);
    std::wstring location;
    EXPECT_EQ(page->GetLocationURL(location), QXResult::Ok);
    EXPECT_EQ(N(location), start);
    toplevels = gtk_window_list_toplevels();
    EXPECT_EQ(g_list_length(toplevels), windowsBefore);
    g_list_free(toplevels);
}

TEST_F(BrowserHostTest, ExecuteScriptGivesFalseForSyntaxErrorsAndOkOtherwise) {
    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    ASSERT_TRUE(Load(*page, Uri(WritePage("script.html", Html("Script", "")))));
    struct Case {
        const wchar_t* script;
        QXResult result;
    } cases[] = {
        {L"window.done = 'yes';", QXResult::Ok},
        {L"var = ;", QXResult::False},
        {L"throw new Error('boom');", QXResult::Ok},
        {L"undefinedFunction();", QXResult::Ok},
        {L"", QXResult::Ok},
        // One line: the line breaks and tabs of a script become blanks, a
        // CR LF pair one blank, so words on either side stay apart.
        {L"function Kind() { return typeof\r\nwindow +\n'-' +\r'x' +\t'y'; }", QXResult::Ok},
        // ...and a comment reaches to the end of the script.
        {L"window.afterComment = 'no'; // note\nwindow.afterComment = 'yes';", QXResult::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page->ExecuteJavaScript(c.script), c.result) << N(c.script);
    std::wstring text;
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Kind", [&](const std::wstring& t) { text = t; }),
              QXResult::Ok);
    EXPECT_EQ(text, L"object-xy");
    EXPECT_EQ(page->ExecuteJavaScript(L"window.Read = function() { return done + afterComment; };"),
              QXResult::Ok);
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Read", [&](const std::wstring& t) { text = t; }),
              QXResult::Ok);
    EXPECT_EQ(text, L"yesno");

    // The completion runs only for a script that ran.
    int completions = 0;
    EXPECT_EQ(page->ExecuteJavaScriptWithCallback(L"1;", [&] { ++completions; }), QXResult::Ok);
    EXPECT_EQ(page->ExecuteJavaScriptWithCallback(L"(", [&] { ++completions; }), QXResult::False);
    EXPECT_EQ(page->ExecuteJavaScriptWithCallback(L"1;", {}), QXResult::NullArgument);
    EXPECT_EQ(completions, 1);
}

TEST_F(BrowserHostTest, CallScriptFunctionHandsOverStringsOnly) {
    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    ASSERT_TRUE(Load(*page, Uri(WritePage("functions.html",
                                          Html("Functions", "<script>"
                                                            "function Text() { return 'Grüße 日本'; }"
                                                            "function Yes() { return 'TRUE'; }"
                                                            "function Count() { return '42'; }"
                                                            "function Number() { return 7; }"
                                                            "function Throws() { throw new Error('no'); }"
                                                            "</script>")))));
    std::shared_ptr<QXWinMFCBrowserView> host = PlatformOf(0);
    ASSERT_TRUE(host);
    std::wstring text = L"untouched";
    EXPECT_EQ(host->CallScriptFunction(L"Text", text), QXResult::Ok);
    EXPECT_EQ(text, L"Grüße 日本");
    text = L"untouched";
    EXPECT_EQ(host->CallScriptFunction(L"Number", text), QXResult::Ok);
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(host->CallScriptFunction(L"Throws", text), QXResult::Ok);
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(host->CallScriptFunction(L"Missing", text), QXResult::False);
    EXPECT_EQ(host->CallScriptFunction(L"Text()", text), QXResult::False);
    EXPECT_EQ(text, L"untouched");

    // Through the receivers: a string, a number (the receiver sees the empty
    // text and its answer is returned), a missing function (no receiver call).
    bool yes = false;
    EXPECT_EQ(
        page->CallJavaScriptFunction(L"Yes", std::make_shared<QXBrowserJavaScriptFunctionResultBool>(&yes)),
        QXResult::Ok);
    EXPECT_TRUE(yes);
    std::uint32_t count = 0;
    EXPECT_EQ(page->CallJavaScriptFunction(L"Count",
                                           std::make_shared<QXBrowserJavaScriptFunctionResultUInt>(&count)),
              QXResult::Ok);
    EXPECT_EQ(count, 42u);
    EXPECT_EQ(page->CallJavaScriptFunction(L"Number",
                                           std::make_shared<QXBrowserJavaScriptFunctionResultUInt>(&count)),
              QXResult::False);
    EXPECT_EQ(count, 0u);
    count = 5;
    EXPECT_EQ(page->CallJavaScriptFunction(L"Missing",
                                           std::make_shared<QXBrowserJavaScriptFunctionResultUInt>(&count)),
              QXResult::False);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(page->CallJavaScriptFunction(L"Text", nullptr), QXResult::NullArgument);
    int calls = 0;
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Missing", [&](const std::wstring&) { ++calls; }),
              QXResult::False);
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Number",
                                                       [&](const std::wstring& t) {
                                                           ++calls;
                                                           EXPECT_EQ(t, L"");
                                                       }),
              QXResult::Ok);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"Text", {}), QXResult::NullArgument);
}

// Work posted for the UI thread while a script call waits for the page runs
// after the call has returned, never inside it.
TEST_F(BrowserHostTest, ACallbackPostedDuringAScriptWaitRunsAfterIt) {
    auto& manager = GetServiceManager();
    EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
    EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
    ASSERT_EQ(messages->Initialize(), QXResult::Ok);

    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    ASSERT_TRUE(Load(*page, Uri(WritePage("wait.html", Html("Wait", "")))));
    std::vector<std::string> order;
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(messages->PostFunction(false,
                                         [&] {
                                             order.push_back("callback");
                                             return 1;
                                         }),
                  QXResult::Ok);
        posted = true;
    });
    QXResult result = page->ExecuteJavaScript(L"var end = Date.now() + 600; while (Date.now() < end) {}");
    bool postedDuringWait = posted;
    order.push_back("script");
    worker.join();
    EXPECT_EQ(result, QXResult::Ok);
    EXPECT_TRUE(postedDuringWait);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"script", "callback"}));

    EXPECT_EQ(messages->Terminate(), QXResult::Ok);
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
}

// What is on the screen: the background colour hides the page until its
// document has completed, then the page's own colour shows in the window.
// Under the cover the web view is never asked to draw (it would wait on the
// UI thread for its web process's first picture of the page).
TEST_F(BrowserHostTest, TheCoverHidesThePageUntilItsDocumentCompletesThenThePageShows) {
    platform::testing::ScreenLock screen;
    const platform::testing::Rgb cover{200, 20, 40};
    const platform::testing::Rgb body{30, 160, 90};
    // The page's own script holds its document back for a while.
    std::string uri = Uri(WritePage(
        "coloured.html",
        "<!DOCTYPE html><html><head><script>var end = Date.now() + 1500; while (Date.now() < end) {}</script>"
        "</head><body style=\"margin:0;background:rgb(30,160,90)\"></body></html>"));
    auto page = NewPage();
    ASSERT_EQ(page->Open(true, cover.red, cover.green, cover.blue), QXResult::Ok);
    ASSERT_TRUE(PlatformOf(0));
    GList* children = gtk_container_get_children(GTK_CONTAINER(PlatformOf(0)->GetWindowWidget()));
    ASSERT_TRUE(children);
    GtkWidget* web = GTK_WIDGET(children->data);
    g_list_free(children);
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(web));
    int webDraws = 0;
    g_signal_connect(web, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
                         ++*static_cast<int*>(count);
                         return FALSE;
                     }),
                     &webDraws);
    ASSERT_EQ(page->Navigate(W(uri).c_str()), QXResult::Ok);
    GtkWidget* area = frame->ContentArea();
    platform::testing::Rgb seen;
    bool coverSeenBeforeDocument = false;
    int webDrawsBeforeDocument = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
            if (page->documents < 2)
                webDrawsBeforeDocument = webDraws;
            coverSeenBeforeDocument = page->documents < 2 &&
                                      platform::testing::ReadScreenPixel(area, 50, 50, seen) &&
                                      platform::testing::Near(seen, cover);
            return coverSeenBeforeDocument || page->documents == 2;
        },
        kLoadTimeout));
    EXPECT_TRUE(coverSeenBeforeDocument) << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
    ASSERT_TRUE(RunUntil(
        [&] {
            if (page->documents < 2)
                webDrawsBeforeDocument = webDraws;
            return page->documents == 2;
        },
        kLoadTimeout));
    EXPECT_EQ(webDrawsBeforeDocument, 0) << "the web view was asked to draw under the cover";
    EXPECT_TRUE(RunUntil([&] { return webDraws > 0; }, 30s))
        << "the page is not drawn once its cover is gone";
    EXPECT_TRUE(RunUntil(
        [&] {
            return platform::testing::ReadScreenPixel(area, 50, 50, seen) &&
                   platform::testing::Near(seen, body);
        },
        30s))
        << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
}

// A document that paints no background of its own, before and after the
// cover has gone: the page's background colour shows, never the engine's
// white. Each row is a page as the program opens it.
TEST_F(BrowserHostTest, ThePagesBackgroundColourShowsWhereverTheDocumentPaintsNothing) {
    platform::testing::ScreenLock screen;
    struct Row {
        const char* name;
        const char* body; // of a document without a background of its own
    };
    const platform::testing::Rgb colour{40, 90, 160};
    std::size_t made = 0; // platform views so far, one per page
    for (const Row& row : std::vector<Row>{
             {"empty", ""},
             {"text only", "<p style=\"color:rgb(200,200,200)\">words</p>"},
         }) {
        std::string uri = Uri(WritePage(std::string("bare-") + (row.body[0] ? "text" : "empty") + ".html",
                                        Html(row.name, row.body)));
        auto page = NewPage();
        ASSERT_EQ(page->Open(true, colour.red, colour.green, colour.blue), QXResult::Ok);
        ASSERT_EQ(page->Navigate(W(uri).c_str()), QXResult::Ok);
        // The first document is the start page, about:blank.
        ASSERT_TRUE(RunUntil([&] { return page->documents == 2; }, kLoadTimeout)) << row.name;
        GtkWidget* area = frame->ContentArea();
        platform::testing::Rgb seen;
        EXPECT_TRUE(RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(area, 300, 250, seen) &&
                       platform::testing::Near(seen, colour, 3);
            },
            30s))
            << row.name << ": " << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
        // Painted edge to edge, the page's repaints cost the window no
        // background beneath it.
        int beneath = 0;
        frame->SetBackgroundPainter(
            [&beneath](cairo_t* cr, int, int) { beneath += cairo_in_clip(cr, 300, 250); });
        ASSERT_TRUE(PlatformOf(made));
        GtkWidget* box = PlatformOf(made++)->GetWindowWidget();
        ASSERT_TRUE(box);
        bool drawn = false;
        const gulong drawHandler =
            g_signal_connect_after(box, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer done) {
                                       *static_cast<bool*>(done) = true;
                                       return FALSE;
                                   }),
                                   &drawn);
        gtk_widget_queue_draw(box);
        EXPECT_TRUE(RunUntil([&] { return drawn; })) << row.name;
        g_signal_handler_disconnect(box, drawHandler);
        frame->SetBackgroundPainter({});
        EXPECT_EQ(beneath, 0) << row.name;
        ASSERT_EQ(page->Destroy([](const std::shared_ptr<IQXView>&, QXResult r) { return r; }), QXResult::Ok);
        RunUntilIdle();
    }
}

// Activate, Show and Hide move the page's window in the main frame; the first
// size after Activate reaches the web view at once, later ones after a
// quiet time.
TEST_F(BrowserHostTest, ThePageLivesInTheFrameAndTakesItsFirstSizeAtOnce) {
    auto page = NewPage();
    EXPECT_EQ(page->SetBrowserHandler(std::static_pointer_cast<IQXBrowserHandler>(page)), QXResult::Ok);
    ASSERT_EQ(page->Create(L"Test", [](const std::shared_ptr<IQXView>&, QXResult code) { return code; }),
              QXResult::Ok);
    GtkWidget* box = PlatformOf(0)->GetWindowWidget();
    ASSERT_TRUE(box);
    EXPECT_TRUE(frame->HasPage(box));
    EXPECT_FALSE(gtk_widget_get_visible(box));
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    ASSERT_TRUE(children);
    GtkWidget* web = GTK_WIDGET(children->data);
    g_list_free(children);

    // Each allocation of the box, with what the web view had at that moment.
    struct Sizes {
        std::vector<int> box;
        std::vector<int> web;
        GtkWidget* webView;
    } sizes{{}, {}, web};
    gulong handler = g_signal_connect_after(box, "size-allocate",
                                            G_CALLBACK(+[](GtkWidget* widget, GdkRectangle*, gpointer data) {
                                                auto* s = static_cast<Sizes*>(data);
                                                GtkAllocation inner;
                                                gtk_widget_get_allocation(s->webView, &inner);
                                                s->box.push_back(gtk_widget_get_allocated_width(widget));
                                                s->web.push_back(inner.width);
                                            }),
                                            &sizes);
    bool bars = false;
    ASSERT_EQ(page->Activate(bars), QXResult::Ok);
    EXPECT_TRUE(bars);
    EXPECT_EQ(frame->ActivePage(), box);
    ASSERT_EQ(page->Show(), QXResult::Ok);
    EXPECT_TRUE(gtk_widget_get_visible(box));
    ASSERT_TRUE(RunUntil([&] { return !sizes.box.empty() && sizes.box.back() > 1; }));
    EXPECT_EQ(sizes.web.back(), sizes.box.back());

    // A later size of the window waits: at the box's first allocation of it
    // the web view still has the old one, a moment later the new one. (A
    // smaller size is cut to the box at once; this one is larger.)
    int before = sizes.box.back();
    gtk_window_resize(frame->Native(), before + 100, 350);
    ASSERT_TRUE(RunUntil([&] { return sizes.box.back() == before + 100; }));
    const auto first = std::find(sizes.box.begin(), sizes.box.end(), before + 100) - sizes.box.begin();
    EXPECT_EQ(sizes.web[static_cast<std::size_t>(first)], before);
    EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_width(web) == before + 100; }));
    g_signal_handler_disconnect(box, handler);

    ASSERT_EQ(page->Hide(), QXResult::Ok);
    EXPECT_FALSE(gtk_widget_get_visible(box));
    EXPECT_EQ(frame->ActivePage(), nullptr);
    EXPECT_TRUE(frame->HasPage(box));
    ASSERT_EQ(page->Destroy({}), QXResult::Ok);
    EXPECT_EQ(PlatformOf(0)->GetWindowWidget(), nullptr);
    EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(frame->ContentArea())), nullptr);
}

TEST_F(BrowserHostTest, AWindowIsMadeOnceAndEveryOperationAnswersWithoutOne) {
    auto page = NewPage();
    // Operations before any window.
    ASSERT_EQ(page->SetStartURL(L"about:blank"), QXResult::Ok);
    std::shared_ptr<QXWinMFCBrowserView> host = PlatformOf(0);
    ASSERT_TRUE(host);
    std::wstring text;
    bool bars = false;
    EXPECT_EQ(host->Destroy({}), QXResult::NullArgument);
    EXPECT_EQ(host->Hide(), QXResult::NullArgument);
    EXPECT_EQ(host->Show(), QXResult::NullArgument);
    EXPECT_EQ(host->Activate(bars), QXResult::NullArgument);
    EXPECT_EQ(page->Navigate(L"about:blank"), QXResult::NullArgument);
    EXPECT_EQ(page->GetLocationName(text), QXResult::NotAvailable);
    EXPECT_EQ(page->GetLocationURL(text), QXResult::NotAvailable);
    EXPECT_EQ(page->ExecuteJavaScript(L"1"), QXResult::NotAvailable);
    EXPECT_EQ(page->CallJavaScriptFunctionWithCallback(L"f", [](const std::wstring&) {}), QXResult::False);
    EXPECT_EQ(page->Reserved1(), QXResult::NotImplemented);
    EXPECT_EQ(page->Reserved2(), QXResult::NotImplemented);
    // No owner yet (the page hands itself over in its Create).
    EXPECT_EQ(host->Create(L"Test", [](const std::shared_ptr<IQXView>&, QXResult code) { return code; }),
              QXResult::NotAvailable);

    // Created once; the completion hears every answer, with the page.
    std::vector<QXResult> heard;
    auto completion = [&](const std::shared_ptr<IQXView>& view, QXResult code) {
        EXPECT_EQ(view.get(), static_cast<IQXView*>(page.get()));
        heard.push_back(code);
        return code;
    };
    EXPECT_EQ(page->Create(L"Test", {}), QXResult::NullArgument);
    EXPECT_EQ(page->Create(L"Test", completion), QXResult::Ok);
    EXPECT_EQ(page->Create(L"Test", completion), QXResult::NotAvailable);
    EXPECT_EQ(heard, (std::vector<QXResult>{QXResult::Ok, QXResult::NotAvailable}));

    // Destroyed, with the platform view handed to the completion, then made
    // again.
    std::shared_ptr<IQXView> destroyed;
    EXPECT_EQ(page->Destroy([&](const std::shared_ptr<IQXView>& view, QXResult code) {
        destroyed = view;
        return code;
    }),
              QXResult::Ok);
    EXPECT_EQ(destroyed.get(), static_cast<IQXView*>(host.get()));
    destroyed.reset();
    EXPECT_EQ(page->Create(L"Test", completion), QXResult::Ok);

    // Without the main frame no window can be made.
    EXPECT_EQ(page->Destroy({}), QXResult::Ok);
    frame.reset();
    EXPECT_EQ(page->Create(L"Test", completion), QXResult::Failed);
    EXPECT_EQ(heard.back(), QXResult::Failed);
}

// A page may destroy its window from inside the window's own events.
TEST_F(BrowserHostTest, APageDestroyedInsideItsOwnEventGoesAfterTheEvent) {
    std::string uri = Uri(WritePage("gone.html", Html("Gone", "")));
    auto page = NewPage();
    page->onDocument = [&](const std::string& url) {
        if (url == uri) {
            EXPECT_EQ(page->ExecuteJavaScript(L"window.x = 1;"), QXResult::Ok);
            EXPECT_EQ(page->Destroy({}), QXResult::Ok);
            // The window has gone from the frame; calls now find no window.
            EXPECT_EQ(page->ExecuteJavaScript(L"window.x = 2;"), QXResult::NotAvailable);
        }
    };
    ASSERT_TRUE(Open(*page));
    ASSERT_TRUE(Load(*page, uri));
    EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(frame->ContentArea())), nullptr);
    std::weak_ptr<RecordingPage> weak = page;
    pages.clear();
    page.reset();
    RunUntilIdle();
    EXPECT_TRUE(weak.expired());
}

// A page that cannot be reached reaches the page's handler once, by its
// address and why: refused, no answer within the page's timeout, or a
// certificate that is not trusted; a
// handler that shows nothing of its own leaves the engine's error page. A
// failure reported for the page (a request made on its behalf) arrives the
// same way.
TEST_F(BrowserHostTest, PagesThatCannotBeReachedAndReportedFailuresReachTheHandler) {
    int ports[2] = {0, 0};
    // One refuses every connection; the other takes them and never answers.
    const int sockets[2] = {platform::testing::LoopbackSocket(false, ports[0]),
                            platform::testing::LoopbackSocket(true, ports[1])};
    ASSERT_GE(sockets[0], 0);
    ASSERT_GE(sockets[1], 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ports[0]) + "/";
    const std::string silent = "http://127.0.0.1:" + std::to_string(ports[1]) + "/";
    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    auto errors = [&] {
        return std::count_if(page->events.begin(), page->events.end(),
                             [](const std::string& event) { return event.rfind("error ", 0) == 0; });
    };
    // Refused, shown by the engine: its error document completes.
    ASSERT_TRUE(Load(*page, refused));
    EXPECT_EQ(errors(), 1);
    EXPECT_NE(
        std::find(page->events.begin(), page->events.end(),
                  "error " + refused + " " + std::to_string(static_cast<int>(QXNavigateError::Unreachable))),
        page->events.end());
    // No answer within the timeout, the page showing its own: no document.
    page->showOwnOnError = true;
    EXPECT_EQ(page->SetNavigateTimeout(1s), QXResult::Ok);
    const int documents = page->documents;
    ASSERT_EQ(page->Navigate(W(silent).c_str()), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return errors() == 2; }, kLoadTimeout));
    EXPECT_EQ(page->events.back(),
              "error " + silent + " " + std::to_string(static_cast<int>(QXNavigateError::TimedOut)));
    // A failure reported for the page.
    EXPECT_EQ(page->ReportNavigateError(L"https://example.invalid/token", QXNavigateError::Unreachable),
              QXResult::Ok);
    EXPECT_EQ(page->events.back(), "error https://example.invalid/token 0");
    RunUntilIdle();
    EXPECT_EQ(page->documents, documents);
    // A host whose certificate nobody trusts, waited for as long as the
    // network takes: the short limit was the silent host's, and a loaded
    // machine's handshake can outlast it.
    EXPECT_EQ(page->SetNavigateTimeout(0s), QXResult::Ok);
    qxtesting::TestCertificate untrusted;
    ASSERT_TRUE(qxtesting::MakeTestCertificate(folder.Path(), untrusted));
    qxtesting::QXTestHttpServer server;
    ASSERT_TRUE(server.Start(&untrusted));
    const std::string secure = server.Url("/");
    ASSERT_EQ(page->Navigate(W(secure).c_str()), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return errors() == 4; }, kLoadTimeout));
    EXPECT_EQ(page->events.back(),
              "error " + secure + " " + std::to_string(static_cast<int>(QXNavigateError::Certificate)));
    close(sockets[0]);
    close(sockets[1]);
}

// The server's answer of `bytes` as an HTML document.
std::string HexPage(const qxtesting::QXTestHttpServer& server, const std::string& name,
                    const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return server.Url("/hex/" + name + "?type=text/html&data=" + hex);
}

// A document that commits and is still loading (a picture of it never
// comes) when the next navigation is decided, by the program or by the
// page's own script: the engine ends it then, and the document that replaces
// it is reported complete all the same; no document is reported twice.
TEST_F(BrowserHostTest, TheNextDocumentIsReportedCompleteWhenItWasDecidedBeforeTheLastOneFinished) {
    qxtesting::QXTestHttpServer server;
    ASSERT_TRUE(server.Start());
    const std::string held = HexPage(server, "held.html", Html("Held", "<img src=\"/stall?sent=0\">"));
    const std::string next = HexPage(server, "next.html", Html("Next", "next"));
    const struct {
        const char* name;
        std::function<QXResult(RecordingPage&)> go;
    } ways[] = {
        {"the program", [&](RecordingPage& page) { return page.Navigate(W(next).c_str()); }},
        {"the page's script",
         [&](RecordingPage& page) { return page.ExecuteJavaScript(W("location.href = '" + next + "'")); }},
    };
    auto page = NewPage();
    ASSERT_TRUE(Open(*page));
    const auto count = [&](const std::string& event) {
        return std::count(page->events.begin(), page->events.end(), event);
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        page->events.clear();
        ASSERT_EQ(page->Navigate(W(held).c_str()), QXResult::Ok);
        ASSERT_TRUE(RunUntil([&] { return count("navigate " + held) == 1; }, kLoadTimeout));
        ASSERT_EQ(way.go(*page), QXResult::Ok);
        EXPECT_TRUE(RunUntil([&] { return count("document " + next) == 1; }, kLoadTimeout))
            << ::testing::PrintToString(page->events);
        RunUntilIdle();
        // The next document completes once, after it committed; the held
        // one, ended unfinished, at most once and under its own address.
        const auto at = [&](const std::string& event) {
            return std::find(page->events.begin(), page->events.end(), event) - page->events.begin();
        };
        EXPECT_EQ(count("navigate " + next), 1) << ::testing::PrintToString(page->events);
        EXPECT_EQ(count("document " + next), 1) << ::testing::PrintToString(page->events);
        EXPECT_LT(at("navigate " + next), at("document " + next)) << ::testing::PrintToString(page->events);
        EXPECT_LE(count("document " + held), 1) << ::testing::PrintToString(page->events);
    }
}

} // namespace
