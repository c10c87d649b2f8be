#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/win/LQXWinMFCCanvasView.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "app/slideshow/win/testing/TransitionCanvasView.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/IQXApplicationBarService.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <chrono>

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
        if (view && !destroyed) {
            (void)view->Destroy([this](const std::shared_ptr<IQXView>&, QXResult r) {
                destroyed = true;
                return r;
            });
            RunUntil([this] { return destroyed; });
        }
        view.reset();
        SetPlatformCanvasViewMaker({});
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        RunUntilIdle();
        frame.reset();
        GtkFixture::TearDown();
    }

    // Creates, starts, activates and shows the view, as the view service does.
    void Open(std::shared_ptr<TransitionCanvasView> made) {
        view = std::move(made);
        ASSERT_EQ(view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; }),
                  QXResult::Ok);
        bool bars = false;
        ASSERT_EQ(view->Activate(bars), QXResult::Ok);
        EXPECT_TRUE(bars);
        ASSERT_EQ(view->Show(), QXResult::Ok);
        ASSERT_EQ(view->OnViewCreated(view), QXResult::Ok);
        ASSERT_TRUE(RunUntil([this] { return Window() && gtk_widget_get_mapped(Window()->Widget()); }));
    }

    std::shared_ptr<QXWinMFCCanvasView> Platform() {
        return view ? std::dynamic_pointer_cast<QXWinMFCCanvasView>(view->PlatformView()) : nullptr;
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
    std::shared_ptr<TransitionCanvasView> view;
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

TEST_F(CanvasWindowTest, TheCaptionBandIsMeasuredAndDrawnOverTheFrame) {
    auto made = std::make_shared<TransitionCanvasView>(std::make_shared<QXPhotoSlideshowTransitionNormal>(),
                                                       Solid(320, 240, {200, 200, 200, 255}),
                                                       Solid(320, 240, {200, 200, 200, 255}));
    made->SetCaption(L"Caption of the photo");
    Open(made);
    ASSERT_TRUE(RunUntil([&] { return view->MeasuredCaption().height > 0; }));
    const QXPixelSize text = view->MeasuredCaption();
    // 14 DIP type at 96 dpi: one line, a little taller than 14 pixels, and
    // narrower than the band.
    EXPECT_GE(text.height, 14);
    EXPECT_LT(text.height, 40);
    EXPECT_GT(text.width, 40);
    EXPECT_LT(text.width, 304);
    // The band's corner is the frame at half opacity of black; above the
    // band the frame shows as it is.
    EXPECT_TRUE(ScreenShows(2, 238, Rgb{100, 100, 100}, 6));
    EXPECT_TRUE(ScreenShows(2, 100, Rgb{200, 200, 200}, 4));
    // The text itself: white pixels inside the band near its middle, in the
    // painted frame.
    cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 240);
    cairo_t* cr = cairo_create(painted);
    Window()->Graphics()->Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(painted);
    const unsigned char* data = cairo_image_surface_get_data(painted);
    const int stride = cairo_image_surface_get_stride(painted);
    int white = 0;
    for (int y = 240 - text.height - 16; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = data + y * stride + x * 4;
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
        }
    cairo_surface_destroy(painted);
    EXPECT_GT(white, 20);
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

} // namespace
