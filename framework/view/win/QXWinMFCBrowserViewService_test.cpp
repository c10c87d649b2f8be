// The view service with real pages: two browser views built by name, shown
// one over the other and popped again, in a shown main frame, with the
// platform's maker installed as at start-up.

#include "framework/view/win/QXWinMFCBrowserView.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/QXViewService.h"
#include "framework/view/testing/ViewServiceWorld.h"
#include "framework/view/win/testing/BrowserHostTesting.h"
#include "platform/MainFrameWindow.h"
#include "framework/core/testing/TemporaryFolder.h"

using namespace std::chrono_literals;
using hosttest::Html;
using hosttest::RecordingPage;
using hosttest::W;
using platform::testing::Rgb;

namespace {

constexpr auto kLoadTimeout = 60s;

// A page that, like the application's pages, sets its colour and itself as
// its handler, creates its window and then loads its document.
class ColourPage final : public RecordingPage {
public:
    explicit ColourPage(std::string uri) : m_uri(std::move(uri)) {}

    // The colour and the handler are set before the base makes the window, so both are in place
    // for its first event, the blank start page. Navigation follows only a successful Create,
    // because without a window it answers NullArgument. shared_from_this needs the page to be held
    // by a shared pointer already, as ColourBuilder does.
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override {
        // This grey is 160 away from each page's colour in one channel (220 against 60), so a
        // cover still on screen is not taken for a loaded page.
        EXPECT_EQ(SetBackgroundColor(60, 60, 60), QXResult::Ok);
        EXPECT_EQ(SetBrowserHandler(std::dynamic_pointer_cast<IQXBrowserHandler>(shared_from_this())),
                  QXResult::Ok);
        QXResult result = QXBrowserView::Create(viewName, std::move(completion));
        if (result == QXResult::Ok) {
            EXPECT_EQ(Navigate(W(m_uri).c_str()), QXResult::Ok);
        }
        return result;
    }
    // True only while the last recorded event is the completion of this page's own address. The
    // earlier "document about:blank" does not count, and a later event would make it false again,
    // so it is meant for polling.
    bool Loaded() const { return !events.empty() && events.back() == "document " + m_uri; }

private:
    std::string m_uri;
};

class ColourBuilder final : public IQXViewBuilder {
public:
    ColourBuilder(std::wstring name, std::string uri) : m_name(std::move(name)), m_uri(std::move(uri)) {}
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    // Each call makes a new page, so the length of `made` tells a test how often the service asked
    // for one.
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        auto page = std::make_shared<ColourPage>(m_uri);
        made.push_back(page);
        view = page;
        return QXResult::Ok;
    }
    // Weak, so that the builder keeps no page alive and TearDown can check that the service let go
    // of each one.
    std::vector<std::weak_ptr<ColourPage>> made;

private:
    std::wstring m_name;
    std::string m_uri;
};

class BrowserViewServiceTest : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        auto client = std::make_shared<viewtest::FullScreenClient>();
        client->fullScreen = false;
        EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<viewtest::TestApplicationService>(client)),
                  QXResult::Ok);
        // The view service is not registered with the manager, so the fixture itself has to call
        // Initialize here and Terminate in TearDown.
        service = std::make_shared<QXViewService>([](std::uint32_t) { return true; });
        EXPECT_EQ(service->Initialize(), QXResult::Ok);
        red = AddBuilder(L"Red", "red.html", "rgb(220,30,30)");
        blue = AddBuilder(L"Blue", "blue.html", "rgb(30,60,220)");
    }
    void TearDown() override {
        // The view service ends before the services registered ahead of it. The expiry check waits
        // until the main loop is idle, since releases may still be queued there.
        EXPECT_EQ(service->Terminate(), QXResult::Ok);
        service.reset();
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        RunUntilIdle();
        for (const auto& builder : {red, blue}) {
            for (const auto& page : builder->made)
                EXPECT_TRUE(page.expired()) << "a page outlived the view service";
        }
        HostFixture::TearDown();
    }

    std::shared_ptr<ColourBuilder> AddBuilder(const std::wstring& name, const std::string& file,
                                              const std::string& colour) {
        // The body is empty and CSS spreads its background over the whole canvas, so the point
        // that Shows reads has the page's colour.
        std::string path = platform::testing::WriteTextFile(
            folder.Path(), file,
            Html(file, "", "<style>body { margin: 0; background: " + colour + "; }</style>"));
        auto builder = std::make_shared<ColourBuilder>(name, platform::testing::FileUri(path));
        EXPECT_EQ(service->RegisterViewBuilder(builder), QXResult::Ok);
        return builder;
    }
    // Waits until the window shows `colour` at a point of the content area.
    bool Shows(const Rgb& colour) {
        // Drawing arrives some time after the calls that cause it, so the pixel is read again
        // until it matches or 30 seconds pass. `seen` keeps the last reading for the failure
        // message.
        return RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(frame->ContentArea(), 60, 60, seen) &&
                       platform::testing::Near(seen, colour);
            },
            30s);
    }

    qxtesting::TemporaryFolder folder;
    std::shared_ptr<QXViewService> service;
    std::shared_ptr<ColourBuilder> red;
    std::shared_ptr<ColourBuilder> blue;
    Rgb seen;
};

TEST_F(BrowserViewServiceTest, ShowsTheTopPageInTheFrameAndTheOneBelowAfterPrevious) {
    platform::testing::ScreenLock screen;
    const Rgb redColour{220, 30, 30};
    const Rgb blueColour{30, 60, 220};

    ASSERT_EQ(service->ShowView(L"Red", L""), QXResult::Ok);
    // Checked with ASSERT because the next line indexes the first page.
    ASSERT_EQ(red->made.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return red->made[0].lock()->Loaded(); }, kLoadTimeout));
    GtkWidget* redBox = frame->ActivePage();
    ASSERT_TRUE(redBox);
    EXPECT_TRUE(gtk_widget_get_visible(redBox));
    EXPECT_TRUE(Shows(redColour)) << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);

    ASSERT_EQ(service->ShowView(L"Blue", L""), QXResult::Ok);
    ASSERT_EQ(blue->made.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return blue->made[0].lock()->Loaded(); }, kLoadTimeout));
    GtkWidget* blueBox = frame->ActivePage();
    ASSERT_TRUE(blueBox);
    EXPECT_NE(blueBox, redBox);
    EXPECT_TRUE(gtk_widget_get_visible(blueBox));
    // The red page is only hidden: its widget must survive for the comparison after PreviousView.
    EXPECT_FALSE(gtk_widget_get_visible(redBox));
    EXPECT_TRUE(Shows(blueColour)) << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);

    // Back: the blue page's window goes, the red one comes back as it was.
    g_object_add_weak_pointer(G_OBJECT(blueBox), reinterpret_cast<gpointer*>(&blueBox));
    // The weak pointer set just before makes GObject null `blueBox` when the widget is disposed,
    // which is what the check after the idle run relies on.
    ASSERT_EQ(service->PreviousView(), QXResult::Ok);
    EXPECT_EQ(frame->ActivePage(), redBox);
    EXPECT_TRUE(gtk_widget_get_visible(redBox));
    EXPECT_TRUE(Shows(redColour)) << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
    RunUntilIdle();
    EXPECT_EQ(blueBox, nullptr);
    EXPECT_TRUE(blue->made[0].expired());
    // A reload on the way back would have made this 3.
    EXPECT_EQ(red->made[0].lock()->documents, 2); // the blank start page and its own
    // A single child shows that the blue window left the frame and was not merely hidden. The
    // caller owns the returned list but not the widgets in it, so only the list is freed.
    GList* pages = gtk_container_get_children(GTK_CONTAINER(frame->ContentArea()));
    EXPECT_EQ(g_list_length(pages), 1u);
    g_list_free(pages);
}

} // namespace
