// The real program's window outside full screen, as the screen shows it:
// the frame that the window draws itself keeps its border lines on every
// edge row and column while both bars are shown, in the normal and in the
// touch mode, and switching the touch mode on enlarges the bars at once.
//
// The program runs on an X server of the test's own (no window manager,
// so the window is neither maximised nor framed by anyone else), with its
// desktop bus on a private dbus-daemon, driven through its request channel
// (QXWinMFCActionRequests.h).

#include "platform/testing/PrivateDBus.h"
#include "shell/win/FrameColor.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using shelltest::PrivateXServer;
using shelltest::WaitFor;

class ProgramWindowFrame : public shelltest::ProgramFixture {
protected:
    ProgramWindowFrame() : ProgramFixture("glimmerbox-frame") {}

    void SetUp() override {
        ProgramFixture::SetUp();
        // The colour the window draws its border lines in for a new user:
        // the shipped theme's, through the same theme code.
        shelltest::BarWorld theme;
        const FrameRgb line = GetFrameColor(3, L"frame.border.color");
        m_border = cv::Vec3b(static_cast<uchar>(std::lround(line.red * 255)),
                             static_cast<uchar>(std::lround(line.green * 255)),
                             static_cast<uchar>(std::lround(line.blue * 255)));
    }

    bool IsBorder(const cv::Vec3b& pixel) const {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(pixel[c]) - int(m_border[c])) > 2)
                return false;
        return true;
    }

    // The window's edge rows and columns that are not all border colour,
    // described; empty when every edge pixel is the border's.
    std::string EdgesWithoutBorder(const cv::Mat& picture) const {
        std::ostringstream gaps;
        const int width = picture.cols;
        const int height = picture.rows;
        const struct {
            const char* edge;
            bool row;
            int at;
        } edges[] = {{"top row", true, 0},
                     {"bottom row", true, height - 1},
                     {"left column", false, 0},
                     {"right column", false, width - 1}};
        for (const auto& e : edges) {
            int first = -1, count = 0;
            for (int i = 0; i < (e.row ? width : height); ++i) {
                const cv::Vec3b pixel =
                    e.row ? picture.at<cv::Vec3b>(e.at, i) : picture.at<cv::Vec3b>(i, e.at);
                if (!IsBorder(pixel)) {
                    if (first < 0)
                        first = i;
                    ++count;
                }
            }
            if (count > 0)
                gaps << e.edge << ": " << count << " pixels off from " << first << "; ";
        }
        return gaps.str();
    }

    // The top bar's height as drawn: the inner border line that runs under
    // it, found in the column where the frame of `frame` pixels meets its
    // border line.
    int TopBarRows(const cv::Mat& picture, int frame, int border) const {
        const int x = frame - border;
        for (int y = border; y < picture.rows / 2; ++y)
            if (IsBorder(picture.at<cv::Vec3b>(y, x)))
                return y - border;
        return -1;
    }

    cv::Vec3b m_border;
};

TEST_F(ProgramWindowFrame, TheBorderRunsAlongEveryEdgeWithBothBarsAndTouchModeGrowsTheBarsAtOnce) {
    PrivateXServer x;
    ASSERT_TRUE(x.Connection());
    platform::testing::PrivateDBus bus;
    Start(x, bus);
    ASSERT_TRUE(WaitFor([&] { return Ask("view").rfind("view Home", 0) == 0; }, 180s));
    const XWindowId window = x.MainWindow();
    ASSERT_NE(window, 0u);

    // The shipped theme at 96 dpi: a resize frame of 4 pixels (8 in the
    // touch mode) and border lines of 1.
    const struct {
        const char* mode;
        const char* request;
        int frame;
    } modes[] = {{"normal", nullptr, 4}, {"touch", "run EnableTouchUI(true)", 8}};
    int normalTopBar = -1;
    for (const auto& m : modes) {
        if (m.request) {
            ASSERT_EQ(Ask(m.request), "ok 1") << m.mode;
        }
        cv::Mat picture;
        std::string gaps = "nothing grabbed";
        int topBar = -1;
        // Both bars stand (the top bar's border line lies below the caption
        // buttons and the bar's buttons) and every edge shows the border.
        const bool drawn = WaitFor(
            [&] {
                picture = x.Grab(window);
                if (picture.empty())
                    return false;
                gaps = EdgesWithoutBorder(picture);
                topBar = TopBarRows(picture, m.frame, 1);
                return gaps.empty() && topBar > 0 && (normalTopBar < 0 || topBar >= normalTopBar + 32);
            },
            60s);
        EXPECT_TRUE(shelltest::SaveScreenshot(picture, std::string("program-window-frame-") + m.mode));
        EXPECT_TRUE(drawn) << m.mode << ": " << gaps << "top bar " << topBar << " rows (normal "
                           << normalTopBar << ")";
        if (normalTopBar < 0)
            normalTopBar = topBar;
    }
}

} // namespace
