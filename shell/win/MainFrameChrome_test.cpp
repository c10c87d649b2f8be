/*
 * Tests MainFrameChrome on a real window: the frame drawn from the theme, moving and resizing by
 * drags, and the events sent to listeners. A Recorder on both application lists notes what it
 * hears, and the tests read that list afterwards. No bars are made here; the fixture sets the
 * content insets itself to stand for them. Drags and painting take effect through the main loop,
 * so positions and pixels are polled.
 */
#include "shell/win/MainFrameChrome.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXListeners.h"
#include "framework/view/IQXThemeService.h"
#include "platform/FrameGeometry.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/FrameColor.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/ScreenClicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::FrameHit;
using platform::testing::Rgb;

// One object sits on both lists, so heard keeps the order across the two kinds of event. Only
// resizes, layout changes and orientations are noted; the other events just answer Ok.
class Recorder final : public EQXApplication, public EQXApplicationClient {
public:
    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override { return Note("resized"); }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }
    QXResult OnFullScreenChanged(bool) override { return QXResult::Ok; }
    QXResult OnClientLayoutChanged() override { return Note("layout"); }
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation o) override {
        return Note("orientation " + std::to_string(static_cast<int>(o)));
    }
    QXResult Note(const std::string& what) {
        heard.push_back(what);
        return QXResult::Ok;
    }
    std::vector<std::string> heard;
};

// Channels from 0 to 1 become bytes by rounding: 0.5 * 255 is 127.5 and gives 128, where a bare
// cast would cut it to 127.
Rgb ToRgb(const FrameRgb& c) {
    return Rgb{static_cast<std::uint8_t>(std::lround(c.red * 255)),
               static_cast<std::uint8_t>(std::lround(c.green * 255)),
               static_cast<std::uint8_t>(std::lround(c.blue * 255))};
}

// The program's window with its own frame over the shipped theme, the bars'
// share of it given as they would take it, a white background behind.
class MainFrameChromeTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        // The world comes before the listeners and the window, and TearDown drops it after the
        // window.
        world = std::make_unique<shelltest::BarWorld>(dpi);
        ASSERT_EQ(AddEventListener<EQXApplication>(std::shared_ptr<EQXApplication>(recorder)), QXResult::Ok);
        ASSERT_EQ(AddEventListener<EQXApplicationClient>(std::shared_ptr<EQXApplicationClient>(recorder)),
                  QXResult::Ok);
        frame = std::make_shared<platform::MainFrameWindow>("chrome", 480, 360);
        frame->SetBackgroundPainter([](cairo_t* cr, int, int) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
        });
        frame->SetContentInsets(0, topBar, 0, bottomBar);
        // Made before the window is shown, so the first layout can already use the theme's frame.
        chrome = std::make_unique<MainFrameChrome>(frame);
        gtk_window_move(frame->Native(), 100, 80);
        frame->Show();
        // GTK reports a width of 1 for a widget not laid out yet, so anything above that means the
        // layout has run.
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_width(frame->ContentArea()) > 1; }));
    }
    void TearDown() override {
        // The chrome goes first: its destructor still clears hooks on the frame, and it shares
        // ownership, so resetting frame alone would not free the window.
        chrome.reset();
        frame.reset();
        world.reset();
        GtkFixture::TearDown();
    }
    GdkRectangle Placement() const {
        GdkRectangle r;
        gtk_window_get_position(frame->Native(), &r.x, &r.y);
        gtk_window_get_size(frame->Native(), &r.width, &r.height);
        return r;
    }

    float dpi = 96;
    int topBar = 40;
    int bottomBar = 30;
    std::unique_ptr<shelltest::BarWorld> world;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<platform::MainFrameWindow> frame;
    std::unique_ptr<MainFrameChrome> chrome;
};

TEST_F(MainFrameChromeTest, TheThemesFrameIsDrawnAroundTheViewWithoutTheWindowManagers) {
    const int size = GetThemeInteger(L"frame.size");
    const int border = GetThemeInteger(L"frame.border.size");
    // The pixel checks below need a visible line and a frame wider than that line.
    ASSERT_GT(size, border);
    ASSERT_GT(border, 0);
    EXPECT_FALSE(gtk_window_get_decorated(frame->Native()));
    const platform::FrameMetrics metrics = frame->CurrentFrame();
    EXPECT_EQ(metrics.frame, size);
    EXPECT_EQ(metrics.border, border);
    GtkAllocation content;
    gtk_widget_get_allocation(frame->ContentArea(), &content);
    const GdkRectangle view = platform::FrameViewRect(metrics, {0, 0, 480, 360});
    EXPECT_EQ(content.x, view.x);
    EXPECT_EQ(content.y, view.y);
    EXPECT_EQ(content.width, view.width);
    EXPECT_EQ(content.height, view.height);

    // On screen: the outer line at the window's edge, the inner one around
    // the view, the frame's background between them.
    const Rgb line = ToRgb(GetFrameColor(3, L"frame.border.color"));
    const Rgb white{255, 255, 255};
    platform::testing::ScreenLock screen;
    GtkWidget* window = GTK_WIDGET(frame->Native());
    // In a window of 480 by 360 the last column is 479 and the last row 359. The pixel next to the
    // view belongs to the inner line. The one beyond it is white only if the frame exceeds the
    // border by more than 1: sizes 4 and 2 give white, 3 and 2 give the line.
    const struct {
        int x, y;
        Rgb expected;
    } pixels[] = {
        {0, 200, line},
        {479, 200, line},
        {240, 359, line},
        {view.x - 1, 200, line},
        {view.x + view.width, 200, line},
        {240, view.y + view.height, line},
        {view.x - 2, 200, size - border > 1 ? white : line},
    };
    for (const auto& p : pixels) {
        Rgb seen;
        EXPECT_TRUE(RunUntil([&] {
            return platform::testing::ReadScreenPixel(window, p.x, p.y, seen) &&
                   platform::testing::Near(seen, p.expected);
        })) << p.x
            << "," << p.y;
    }
    EXPECT_TRUE(platform::testing::SaveWindowScreenshot(
        frame->Native(), std::string(GLIMMERBOX_SCREENSHOT_DIR) + "/main-frame-own-frame.png"));
}

TEST_F(MainFrameChromeTest, TheCaptionMovesTheWindowAndTheEdgesResizeIt) {
    platform::testing::ParkedPointer parked;
    platform::testing::ScreenLock screen;
    const GdkRectangle before = Placement();
    // Row 20 lies within the 40 rows given to the top bar. Asserting the hit first tells a wrong
    // hit area from a drag that did not work.
    ASSERT_EQ(frame->HitTest(240, 20), FrameHit::Caption);
    ASSERT_TRUE(shelltest::DragInWindow(frame->Native(), 240, 20, 60, 40));
    EXPECT_TRUE(RunUntil([&] { return Placement().x == before.x + 60 && Placement().y == before.y + 40; }))
        << Placement().x << "," << Placement().y;
    EXPECT_EQ(Placement().width, before.width);

    const GdkRectangle moved = Placement();
    // The last pixel of the window is the corner, so the drag changes both sizes: 480 by 360
    // becomes 530 by 390, while the position stays.
    ASSERT_EQ(frame->HitTest(479, 359), FrameHit::BottomRight);
    ASSERT_TRUE(shelltest::DragInWindow(frame->Native(), 479, 359, 50, 30));
    EXPECT_TRUE(RunUntil([&] {
        return Placement().width == moved.width + 50 && Placement().height == moved.height + 30;
    })) << Placement().width
        << "x" << Placement().height;
    EXPECT_EQ(Placement().x, moved.x);

    const GdkRectangle grown = Placement();
    ASSERT_EQ(frame->HitTest(0, 200), FrameHit::Left);
    ASSERT_TRUE(shelltest::DragInWindow(frame->Native(), 0, 200, 40, 0));
    // Dragging the left edge inwards moves x and shrinks the width by the same 40, so the right
    // edge stays put. From x 160 and width 530 it goes to 200 and 490, and both end at 690.
    EXPECT_TRUE(RunUntil([&] {
        return Placement().width == grown.width - 40 && Placement().x == grown.x + 40;
    })) << Placement().x
        << " " << Placement().width;
    // The application heard of the new sizes and laid itself out again.
    EXPECT_NE(std::find(recorder->heard.begin(), recorder->heard.end(), "resized"), recorder->heard.end());
    EXPECT_NE(std::find(recorder->heard.begin(), recorder->heard.end(), "layout"), recorder->heard.end());
}

TEST_F(MainFrameChromeTest, AChangeOfTheMonitorsTellsTheOrientationAndLaysOutAgain) {
    // Drops what was noted while the window was being shown.
    recorder->heard.clear();
    // Emitting a signal runs its handlers before it returns, so the list can be read at once
    // without polling.
    g_signal_emit_by_name(gtk_window_get_screen(frame->Native()), "monitors-changed");
    // The whole list is compared, so an extra "resized" or "layout" noted by then would fail the
    // test too.
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"orientation 0"});
}

} // namespace
