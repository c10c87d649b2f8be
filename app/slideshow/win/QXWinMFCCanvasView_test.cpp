#include "app/slideshow/QXCVMainLoopView.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/SlideshowMainLoop.h"
#include "app/slideshow/testing/SlideshowFakes.h"
#include "app/slideshow/win/LQXWinMFCCanvasView.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "app/slideshow/win/testing/TransitionCanvasView.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/IQXApplicationBarService.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using platform::testing::Rgb;
using slideshowtest::TransitionCanvasView;

namespace {

std::shared_ptr<LQXCVImage> Solid(int width, int height, cv::Scalar rgba) {
    return std::make_shared<LQXCVImage>(cv::Mat(height, width, CV_8UC4, rgba));
}

// A client that answers only the full-screen question.
class FullScreenClient final : public IQXApplicationClient {
public:
    QXResult Start() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult UpdateLayout() override { return QXResult::Ok; }
    QXResult IsFullScreen(bool& fullScreen) override {
        fullScreen = this->fullScreen;
        return QXResult::Ok;
    }
    QXResult SetFullScreen(bool value) override {
        fullScreen = value;
        return QXResult::Ok;
    }
    QXResult GetViewSizeDip(QXSize&) override { return QXResult::NotImplemented; }
    QXResult GetViewSize(QXSize&) override { return QXResult::NotImplemented; }
    QXResult GetDisplayOrientation(QXDisplayOrientation&) override { return QXResult::NotImplemented; }
    bool fullScreen = false;
};

// Writes down whether the bars were last asked to show.
class RecordingBars final : public IQXApplicationBarService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"RecordingBars";
        return QXResult::Ok;
    }
    QXResult SetVisible(bool value) override {
        visible = value;
        return QXResult::Ok;
    }
    QXResult IsVisible(bool& value) override {
        value = visible;
        return QXResult::Ok;
    }
    QXResult GetBarHeight(int, int& height) override {
        height = 0;
        return QXResult::Ok;
    }
    QXResult SetToolbars(const std::map<int, std::shared_ptr<IQXToolbar>>&) override { return QXResult::Ok; }
    bool visible = true;
};

// A shown main frame with canvas windows installed, and the services a
// main-loop view uses.
class CanvasWindowTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        frame = std::make_shared<platform::MainFrameWindow>("canvas", 320, 240);
        frame->Show();
        InstallWinMFCCanvasView(frame);
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(messages->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        bars = std::make_shared<RecordingBars>();
        EXPECT_EQ(manager.RegisterService<IQXApplicationBarService>(bars), QXResult::Ok);
        client = std::make_shared<FullScreenClient>();
        EXPECT_EQ(manager.RegisterService<IQXApplicationService>(std::make_shared<QXTestApplicationService>(
                      L"Glimmerbox", L"Vantile", nullptr, nullptr, client)),
                  QXResult::Ok);
    }
    void TearDown() override {
        if (opened && !destroyed) {
            (void)opened->Destroy([this](const std::shared_ptr<IQXView>&, QXResult r) {
                destroyed = true;
                return r;
            });
            RunUntil([this] { return destroyed; });
        }
        view.reset();
        opened.reset();
        SetPlatformCanvasViewMaker({});
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        RunUntilIdle();
        frame.reset();
        GtkFixture::TearDown();
    }

    // Creates, starts, activates and shows the view, as the view service does.
    void Open(std::shared_ptr<QXCVMainLoopView> made) {
        opened = std::move(made);
        view = std::dynamic_pointer_cast<TransitionCanvasView>(opened);
        ASSERT_EQ(opened->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; }),
                  QXResult::Ok);
        bool bars = false;
        ASSERT_EQ(opened->Activate(bars), QXResult::Ok);
        EXPECT_TRUE(bars);
        ASSERT_EQ(opened->Show(), QXResult::Ok);
        ASSERT_EQ(opened->OnViewCreated(opened), QXResult::Ok);
        ASSERT_TRUE(RunUntil([this] { return Window() && gtk_widget_get_mapped(Window()->Widget()); }));
    }

    std::shared_ptr<QXWinMFCCanvasView> Platform() {
        return opened ? std::dynamic_pointer_cast<QXWinMFCCanvasView>(opened->PlatformView()) : nullptr;
    }
    LQXWinMFCCanvasView* Window() {
        auto platformView = Platform();
        return platformView ? platformView->Window() : nullptr;
    }

    bool ScreenShows(int x, int y, const Rgb& expected, int tolerance = 10) {
        platform::testing::ScreenLock lock;
        Rgb seen;
        return RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(Window()->Widget(), x, y, seen) &&
                       platform::testing::Near(seen, expected, tolerance);
            },
            10s);
    }

    std::shared_ptr<platform::MainFrameWindow> frame;
    std::shared_ptr<FullScreenClient> client;
    std::shared_ptr<RecordingBars> bars;
    std::shared_ptr<QXCVMainLoopView> opened;   // the view shown
    std::shared_ptr<TransitionCanvasView> view; // the same, when it is one of those
    bool destroyed = false;
};

TEST_F(CanvasWindowTest, ADissolveReachesTheScreenFrameByFrame) {
    auto made = std::make_shared<TransitionCanvasView>(std::make_shared<QXPhotoSlideshowTransitionDissolve>(),
                                                       Solid(320, 240, {220, 0, 0, 255}),
                                                       Solid(320, 240, {0, 0, 220, 255}));
    // The fade's clock is held at each point looked at, so a busy machine
    // cannot run past it: the first frames show the outgoing red, the middle
    // of the fade a mix of both, the end the incoming blue.
    made->HoldAt(0);
    Open(made);
    EXPECT_TRUE(ScreenShows(160, 120, Rgb{220, 0, 0}, 40));
    ASSERT_TRUE(RunUntil([&] { return view->Duration() > 0; }));
    const int drawsAtStart = view->draws;
    view->HoldAt(view->Duration() / 2);
    EXPECT_TRUE(ScreenShows(160, 120, Rgb{110, 0, 110}, 50));
    view->HoldAt(-1);
    EXPECT_TRUE(ScreenShows(160, 120, Rgb{0, 0, 220}, 4));
    EXPECT_GT(view->draws, drawsAtStart);
    // The window's size reached the frame thread.
    EXPECT_EQ(view->GetViewSize().width, 320);
    EXPECT_EQ(view->GetViewSize().height, 240);

    // The canvas paints all of its area: its repaints cost the window no
    // background beneath it.
    int beneath = 0;
    frame->SetBackgroundPainter(
        [&beneath](cairo_t* cr, int, int) { beneath += cairo_in_clip(cr, 160, 120); });
    for (int i = 0; i < 5; ++i) {
        const int draws = view->draws;
        gtk_widget_queue_draw(Window()->Widget());
        ASSERT_TRUE(RunUntil([&] { return view->draws > draws; }));
    }
    EXPECT_EQ(beneath, 0);
    frame->SetBackgroundPainter({});
}

// A canvas view that plays one slide through the slideshow's own playback
// loop: its frames tick the loop, its paints are the loop's drawing.
class LoopCanvasView final : public QXCVMainLoopView, public SlideshowMainLoopHandler {
public:
    explicit LoopCanvasView(std::vector<SlideshowSlide> slides) : m_slides(std::move(slides)) {
        m_loop.SetReload();
        m_loop.RequestStart(0);
    }
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>& graphics) override { return m_loop.Draw(graphics); }
    QXResult OnFrameUpdated() override { return Invalidate(); }
    QXResult OnChangePhotoSlideshowIndex(std::int32_t) override { return QXResult::Ok; }
    const SlideshowMainLoop& Loop() const { return m_loop; }

protected:
    bool OnMainLoopBegin() override { return true; }
    bool OnMainLoopFrame(std::int64_t frameTimeMs) override {
        m_loop.Tick(frameTimeMs);
        return true;
    }
    bool OnMainLoopEnd() override { return true; }

private:
    std::mutex m_lock;
    std::vector<SlideshowSlide> m_slides;
    SlideshowMainLoop m_loop{*this, m_lock, m_slides, [this] { return GetViewSize(); }};
};

TEST_F(CanvasWindowTest, TheCaptionBandOfThePlaybackLoopIsDrawnOverTheFrame) {
    // The services the loop reads: the captions switched on, one transition
    // ("Normal"), no filter.
    qxtesting::TemporaryFolder folder{"qxcaption"};
    const std::string resources = folder.String() + "/resources";
    for (const char* layer : {"Vantile", "Glimmerbox"}) {
        std::filesystem::create_directories(resources + "/settings/" + layer);
        std::ofstream(resources + "/settings/" + layer + "/Prefs.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs>\n"
            << (std::string(layer) == "Glimmerbox" ? "<Pref key=\"glimmerBox.qxPhotoSlideshow.showCaption\" "
                                                     "value=\"true\" kind=\"boolean\"/>\n"
                                                   : "")
            << "</Prefs>\n";
    }
    auto& manager = GetServiceManager();
    auto directories = std::make_shared<QXTestDirectoryService>(resources, folder.String() + "/user");
    ASSERT_EQ(directories->Initialize(), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
    auto preferences = std::make_shared<QXXMLPreferenceService>();
    ASSERT_EQ(preferences->Initialize(), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
    auto transitions = std::make_shared<slideshowtest::ScriptedTransitionService>();
    transitions->all.push_back(std::make_shared<QXPhotoSlideshowTransitionNormal>());
    transitions->current = L"Normal";
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowTransitionService>(transitions), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowFilterService>(
                  std::make_shared<slideshowtest::TaggingFilterService>()),
              QXResult::Ok);

    const std::string photo = folder.String() + "/grey.png";
    ASSERT_TRUE(cv::imwrite(photo, cv::Mat(240, 320, CV_8UC3, cv::Scalar(200, 200, 200))));
    SlideshowSlide slide;
    slide.thumbnailPath = LQXPath(ToWide(photo));
    slide.width = 320;
    slide.height = 240;
    slide.caption = L"Caption of the photo";
    slide.filled = true;
    auto made = std::make_shared<LoopCanvasView>(std::vector<SlideshowSlide>{slide, slide});
    Open(made);
    ASSERT_TRUE(RunUntil([&] { return made->Loop().GetFramesDrawn() > 0; }));
    // The band's corner is the photo at half opacity of black, its bottom
    // edge on the canvas bottom (no bars in full screen); above the band the
    // photo shows as it is.
    EXPECT_TRUE(ScreenShows(2, 238, Rgb{100, 100, 100}, 6));
    EXPECT_TRUE(ScreenShows(2, 100, Rgb{200, 200, 200}, 4));
    // The text itself: white pixels inside the band, in the painted frame;
    // the band is one line of text plus 10 pixels above and below.
    cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 240);
    cairo_t* cr = cairo_create(painted);
    Window()->Graphics()->Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(painted);
    const unsigned char* data = cairo_image_surface_get_data(painted);
    const int stride = cairo_image_surface_get_stride(painted);
    int white = 0, bandTop = -1;
    for (int y = 0; y < 240; ++y) {
        const unsigned char* left = data + y * stride;
        if (bandTop < 0 && left[0] < 150)
            bandTop = y;
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = data + y * stride + x * 4;
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
        }
    }
    cairo_surface_destroy(painted);
    EXPECT_GT(white, 20);
    EXPECT_GE(240 - bandTop, 14 + 20); // at least one line of 14-pixel type
    EXPECT_LT(240 - bandTop, 40 + 20);
}

TEST_F(CanvasWindowTest, TheCursorHidesAfterAQuietTimeInFullScreenOnlyAndComesBackOnMotion) {
    // A real move of the pointer over the window would bring the cursor back.
    platform::testing::ParkedPointer parked;
    Open(std::make_shared<TransitionCanvasView>(std::make_shared<QXPhotoSlideshowTransitionNormal>(),
                                                Solid(320, 240, {0, 0, 0, 255}),
                                                Solid(320, 240, {0, 0, 0, 255})));
    platform::CanvasPage& page = Window()->Page();
    page.SetQuietDelay(50ms);
    ASSERT_EQ(Platform()->SetHideMouseCursor(true), QXResult::Ok);
    GdkWindow* window = gtk_widget_get_window(page.Widget());
    const auto move = [&](double x, double y) {
        GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = x + 1000;
        event->motion.y_root = y + 1000;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
        gtk_widget_event(page.Widget(), event);
        gdk_event_free(event);
    };
    const auto cursorIsBlank = [&] {
        GdkCursor* cursor = gdk_window_get_cursor(window);
        return cursor && gdk_cursor_get_cursor_type(cursor) == GDK_BLANK_CURSOR;
    };

    // Not full screen: the timer runs out and nothing hides.
    move(10, 10);
    RunFor(200ms);
    EXPECT_FALSE(page.IsCursorHidden());
    EXPECT_FALSE(cursorIsBlank());
    EXPECT_TRUE(bars->visible);

    // In full screen the cursor and the application bar go.
    client->fullScreen = true;
    move(20, 20);
    ASSERT_TRUE(RunUntil([&] { return page.IsCursorHidden(); }));
    EXPECT_TRUE(cursorIsBlank());
    EXPECT_FALSE(bars->visible);
    // A motion event without a real move leaves it hidden; a real one brings
    // it back.
    move(20, 20);
    EXPECT_TRUE(cursorIsBlank());
    move(30, 25);
    EXPECT_FALSE(cursorIsBlank());
    EXPECT_FALSE(page.IsCursorHidden());
    // And it hides again after the next quiet time.
    ASSERT_TRUE(RunUntil([&] { return cursorIsBlank(); }));
}

TEST_F(CanvasWindowTest, DestroyingTheViewTakesTheWindowOutOfTheFrameAfterTheLoopEnds) {
    Open(std::make_shared<TransitionCanvasView>(std::make_shared<QXPhotoSlideshowTransitionNormal>(),
                                                Solid(32, 24, {0, 0, 0, 255}),
                                                Solid(32, 24, {0, 0, 0, 255})));
    GtkWidget* widget = Window()->Widget();
    EXPECT_TRUE(frame->HasPage(widget));
    EXPECT_EQ(frame->ActivePage(), widget);
    // A second Create of the platform view is refused but still completes.
    int completions = 0;
    EXPECT_EQ(Platform()->Create(L"again",
                                 [&](const std::shared_ptr<IQXView>&, QXResult r) {
                                     ++completions;
                                     return r;
                                 }),
              QXResult::NotAvailable);
    EXPECT_EQ(completions, 1);

    ASSERT_EQ(view->Destroy([this](const std::shared_ptr<IQXView>&, QXResult r) {
        destroyed = true;
        return r;
    }),
              QXResult::Ok);
    EXPECT_NE(Window(), nullptr);
    ASSERT_TRUE(RunUntil([this] { return destroyed; }));
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(frame->ActivePage(), nullptr);
    // Late repaints and cursor switches do nothing.
    EXPECT_EQ(Platform()->Invalidate(), QXResult::Ok); // its work finds no window
    EXPECT_EQ(Platform()->SetHideMouseCursor(true), QXResult::Ok);
    RunUntilIdle();
}

// A view whose frames last while `holding` is set.
class HeldFrameCanvasView final : public QXCVMainLoopView {
public:
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>&) override { return QXResult::Ok; }
    std::shared_ptr<std::atomic<bool>> holding = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);

protected:
    bool OnMainLoopBegin() override { return true; }
    bool OnMainLoopFrame(std::int64_t) override {
        entered->store(true);
        while (holding->load())
            std::this_thread::sleep_for(1ms);
        return true;
    }
    bool OnMainLoopEnd() override { return true; }
};

// The slideshow is stopped while a frame is being made, and the program's
// services end before that frame does, so the message that would end the
// view on the UI thread can no longer be sent: the frame thread is left
// with the last hold on the view and its canvas page. The page still goes
// on the UI thread, at the program's end step, and leaves the frame.
TEST_F(CanvasWindowTest, AViewStoppedInAFrameAsTheServicesEndLeavesWithItsPageOnTheUiThread) {
    auto held = std::make_shared<HeldFrameCanvasView>();
    const auto holding = held->holding;
    const auto entered = held->entered;
    Open(held);
    // Kept alive past its page's end, to ask the frame about it.
    GtkWidget* widget = GTK_WIDGET(g_object_ref(Window()->Widget()));
    ASSERT_TRUE(RunUntil([&] { return entered->load(); }));
    ASSERT_EQ(held->Destroy([this](const std::shared_ptr<IQXView>&, QXResult r) {
        destroyed = true;
        return r;
    }),
              QXResult::Ok);
    std::weak_ptr<HeldFrameCanvasView> watch = held;
    held.reset();
    opened.reset();
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    EXPECT_FALSE(watch.expired()) << "the frame thread holds the view in its frame";
    holding->store(false);
    EXPECT_TRUE(QXCVMainLoopView::WaitForFrameThreads(60s, [] {
        (void)g_main_context_iteration(nullptr, FALSE);
    })); // whether there was work does not matter
    EXPECT_TRUE(RunUntil([&] { return watch.expired(); }));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(frame->HasPage(widget));
    g_object_unref(widget);
}

} // namespace
