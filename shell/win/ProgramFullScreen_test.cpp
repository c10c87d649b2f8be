// The real program's bars in full screen, as the screen shows them: entered
// from the photo slider in a window of 1024 x 700 and in a maximised one,
// the bars that the mouse brings back at the top edge of the screen span
// the screen's whole width, and the slider's photo counter stays clear of
// the caption buttons.
//
// The program runs on an X server of the test's own with a window manager
// (openbox), which grants the window its full screen, maximises and sizes
// it, with its desktop bus on a private dbus-daemon, driven through its
// request channel (QXWinMFCActionRequests.h) and the pointer of its own X
// server (XTest).

#include "framework/view/IQXThemeService.h"
#include "shell/win/FrameColor.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/PhotoFolderProgram.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using shelltest::Box;
using shelltest::Layout;
using shelltest::PrivateXServer;
using shelltest::Rgb;
using shelltest::WaitFor;

class ProgramFullScreen : public shelltest::PhotoFolderProgram {
protected:
    void SetUp() override {
        PhotoFolderProgram::SetUp();
        // What a new user's program draws with, from the shipped theme
        // through the same theme code: the bars' background colour and the
        // size of a caption button.
        shelltest::BarWorld theme;
        const FrameRgb colour = GetFrameColor(2, L"frame.background.color");
        m_background = Rgb{int(std::lround(colour.red * 255)), int(std::lround(colour.green * 255)),
                           int(std::lround(colour.blue * 255))};
        m_captionButton = {GetThemeInteger(L"frame.caption.button.width"),
                           GetThemeInteger(L"frame.caption.button.height")};
    }

    // Moves the pointer of the program's X server to (x, y) of the screen.
    void PointAt(int x, int y) {
        Display* display = m_x->Connection();
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }

    // The box of the page's element `id` on the screen; empty when the page
    // does not show it.
    Box ElementBox(const std::string& id) {
        Box box;
        if (std::sscanf(Ask("box " + id).c_str(), "box %d %d %d %d", &box.x, &box.y, &box.width,
                        &box.height) != 4)
            return {};
        return box;
    }

    // Whether `pixel` shows the bars' background: in full screen the bars
    // are slightly see-through (230 of 255), so the page beneath adds up to
    // a tenth of its own colour.
    bool IsBar(const cv::Vec3b& pixel) const {
        const Rgb seen{pixel[0], pixel[1], pixel[2]};
        const auto part = [](int channel) { return channel * 230 / 255; };
        return shelltest::Near(
            seen, Rgb{part(m_background.red), part(m_background.green), part(m_background.blue)}, 28);
    }

    // The columns of `row` of the screen that show the bars' background,
    // and whether both end columns do.
    struct RowCheck {
        int barColumns = 0;
        bool leftEnd = false;
        bool rightEnd = false;
    };
    RowCheck CheckRow(const cv::Mat& screen, int row) const {
        RowCheck check;
        if (screen.empty() || row < 0 || row >= screen.rows)
            return check;
        for (int x = 0; x < screen.cols; ++x)
            check.barColumns += IsBar(screen.at<cv::Vec3b>(row, x));
        check.leftEnd = IsBar(screen.at<cv::Vec3b>(row, 1));
        check.rightEnd = IsBar(screen.at<cv::Vec3b>(row, screen.cols - 2));
        return check;
    }

    Rgb m_background;
    cv::Size m_captionButton;
};

bool Overlap(const Box& a, const Box& b) {
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.Right() && b.x < a.Right() &&
           a.y < b.Bottom() && b.y < a.Bottom();
}

// From the photo slider in a window of 1024 x 700 and in a maximised one:
// full screen, the bars slide away, the mouse at the screen's top edge
// brings them back, and as they stand both span the screen (a row of each
// is the bars' background from the first column to the last), while the
// slider's counter of photos stays clear of the caption buttons.
TEST_F(ProgramFullScreen, TheBarsBroughtBackSpanTheScreenWhateverSizeTheWindowHad) {
    ASSERT_NO_FATAL_FAILURE(StartOnADesktop());
    const PrivateXServer& x = *m_x;
    Display* display = x.Connection();
    const Window client = x.ClientWindow();
    const Window root = DefaultRootWindow(display);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    ASSERT_TRUE(PressUntilView(x, {XK_Return, XK_Tab}, "PhotoAlbum")) << m_view;
    ASSERT_TRUE(PressUntilView(x, {XK_Right, XK_Return}, "PhotoSlider")) << m_view;
    ASSERT_TRUE(WaitFor([&] { return WaitForView("PhotoSlider", 1s) && Showing() >= 0; }, 180s)) << m_view;
    // The caption buttons in full screen: minimise, leave full screen and
    // close, at the screen's top right.
    const Box buttons{screenWidth - 3 * m_captionButton.width, 0, 3 * m_captionButton.width,
                      m_captionButton.height};

    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool(const Layout&)> done;
    } windows[] = {
        {"window-1024x700", [&] { x.Resize(client, 1024, 700); },
         [](const Layout& l) { return !l.maximised && l.window.width == 1024 && l.window.height == 700; }},
        {"maximised", [&] { x.SetMaximised(client, true); },
         [&](const Layout& l) { return l.maximised && l.window.width == screenWidth; }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        w.act();
        ASSERT_TRUE(WaitFor([&] { return w.done(CurrentLayout()); }, 60s)) << Ask("layout");
        // The counter stands in the page, below the top bar of the window.
        ASSERT_TRUE(WaitFor([&] { return ElementBox("position").width > 0; }, 60s)) << Ask("box position");

        EXPECT_EQ(Ask("run SetFullScreen"), "ok 1");
        ASSERT_TRUE(WaitFor(
            [&] {
                const Layout l = CurrentLayout();
                return l.window.width == screenWidth && l.window.height == screenHeight;
            },
            60s))
            << Ask("layout");
        // The bars slide away: the screen's top and bottom rows show the
        // slider's black at both ends.
        const auto black = [&](int row) {
            const cv::Mat screen = x.Grab(root);
            return !screen.empty() && screen.at<cv::Vec3b>(row, 1) == cv::Vec3b(0, 0, 0) &&
                   screen.at<cv::Vec3b>(row, screen.cols - 2) == cv::Vec3b(0, 0, 0);
        };
        ASSERT_TRUE(WaitFor([&] { return black(2) && black(screenHeight - 3); }, 60s)) << "the bars went";

        // The mouse comes from the middle of the screen to its top edge.
        PointAt(screenWidth / 2, screenHeight / 2);
        PointAt(screenWidth / 2, 0);
        cv::Mat screen;
        RowCheck top, bottom;
        const bool spanned = WaitFor(
            [&] {
                screen = x.Grab(root);
                top = CheckRow(screen, 2);
                bottom = CheckRow(screen, screenHeight - 3);
                return top.leftEnd && top.rightEnd && bottom.leftEnd && bottom.rightEnd &&
                       top.barColumns >= screenWidth * 9 / 10 && bottom.barColumns >= screenWidth * 9 / 10;
            },
            60s);
        EXPECT_TRUE(shelltest::SaveScreenshot(screen, std::string("full-screen-bars-from-") + w.name));
        EXPECT_TRUE(spanned) << "top bar: " << top.barColumns << " of " << screenWidth
                             << " columns, left end " << top.leftEnd << ", right end " << top.rightEnd
                             << "; bottom bar: " << bottom.barColumns << ", left end " << bottom.leftEnd
                             << ", right end " << bottom.rightEnd;
        const Box counter = ElementBox("position");
        EXPECT_FALSE(Overlap(counter, buttons))
            << "the counter " << counter << " over the caption buttons " << buttons;

        // Back to the window as it was.
        PointAt(screenWidth / 2, screenHeight / 2);
        EXPECT_EQ(Ask("run SetFullScreen"), "ok 1");
        ASSERT_TRUE(WaitFor(
            [&] { return CurrentLayout().window.width < screenWidth || CurrentLayout().maximised; }, 60s))
            << Ask("layout");
    }
}

} // namespace
