/*
 * Checks the window frame's arithmetic on plain numbers, with no window created: where the view
 * lies, what part of the frame a point hits, which GDK edge that part resizes, and where a saved
 * window lands on the present monitors. The tests are table-driven and share no state, so they can
 * run in any order. The first two describe the frame with the same metrics, so a change to the
 * layout rules is likely to touch both tables.
 */
#include "platform/FrameGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

// GDK's rectangle is a global type: its operators live beside it.
static bool operator==(const GdkRectangle& a, const GdkRectangle& b) {
    // Ties references to the four fields, so nothing is copied and a difference in any one of them
    // makes the rectangles unequal.
    return std::tie(a.x, a.y, a.width, a.height) == std::tie(b.x, b.y, b.width, b.height);
}

// GoogleTest finds this operator when an expectation fails; without it the rectangle would be
// printed as raw bytes.
static std::ostream& operator<<(std::ostream& out, const GdkRectangle& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

namespace {

using platform::FrameHit;
using platform::FrameMetrics;

TEST(FrameGeometry, TheViewSitsInsideTheFrameTheBorderLinesAndTheBars) {
    struct Case {
        const char* name;
        // In order: the side band, the border line, the top bar, the bottom bar, then the
        // maximised and full screen flags.
        FrameMetrics metrics;
        GdkRectangle expected;
    };
    const GdkRectangle window{0, 0, 800, 600};
    // Framed, the view starts below the top bar and two border lines, 40 + 2 * 1 = 42, and stops
    // above the bottom bar, one line and the band, 30 + 1 + 4 = 35. The bands at both sides leave
    // 800 - 2 * 4 = 792 columns. Maximised, the bands go and one line stays at each bar: 41 above
    // and 31 below.
    const Case cases[] = {
        {"framed", {4, 1, 40, 30, false, false}, {4, 42, 792, 600 - 42 - 35}},
        {"maximised: bands between the bars only", {4, 1, 40, 30, true, false}, {0, 41, 800, 600 - 41 - 31}},
        {"no border lines", {4, 0, 40, 30, false, false}, {4, 40, 792, 600 - 40 - 34}},
        {"bars hidden", {4, 1, 0, 0, false, false}, {4, 2, 792, 600 - 2 - 5}},
        {"full screen keeps the whole window", {4, 1, 40, 30, false, true}, window},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::FrameViewRect(c.metrics, window), c.expected) << c.name;
    // A window smaller than the frame leaves the view empty, never negative.
    const GdkRectangle tiny = platform::FrameViewRect({4, 1, 40, 30, false, false}, {0, 0, 6, 50});
    // The width would be 6 - 2 * 4 = -2 and the height 50 - 42 - 35 = -27; both are held at zero.
    EXPECT_EQ(tiny.width, 0);
    EXPECT_EQ(tiny.height, 0);
}

TEST(FrameGeometry, HitTestFindsEdgesCornersAndTheCaptionAtSeveralResolutions) {
    const int W = 800;
    const int H = 600;
    // The scales are 100, 125, 150 and 200 percent, which make the top bar 40, 50, 60 and 80
    // pixels high.
    for (const float dpi : {96.0f, 120.0f, 144.0f, 192.0f}) {
        const int topBar = static_cast<int>(std::lround(40 * dpi / 96));
        const FrameMetrics framed{4, 1, topBar, 30, false, false};
        // Only the 5 scales with the resolution; the band of 4 is already in pixels. The grip is
        // 9, 10, 12 and 14 pixels: at 144 dpi 7.5 rounds away from zero to 8.
        const int g = static_cast<int>(std::lround(5 * dpi / 96)) + 4; // the grip
        struct Case {
            int x, y;
            FrameHit expected;
        };
        // The points sit on both sides of each boundary. At 96 dpi, with g = 9, row 9 in the
        // middle is still Top and row 10 is Caption, while column 8 at half height is Left and
        // column 9 is Client. The side edges win over the caption, and the caption ends at row 39.
        const Case cases[] = {
            {0, 0, FrameHit::TopLeft},
            {g, g, FrameHit::TopLeft},
            {W - 1, 0, FrameHit::TopRight},
            {W - g + 1, g, FrameHit::TopRight},
            {W / 2, 0, FrameHit::Top},
            {W / 2, g, FrameHit::Top},
            {W / 2, g + 1, FrameHit::Caption},
            {W / 2, topBar - 1, FrameHit::Caption},
            {W / 2, topBar, FrameHit::Client},
            {0, topBar - 1, FrameHit::Left},
            {W - 1, topBar - 1, FrameHit::Right},
            {0, H / 2, FrameHit::Left},
            {g - 1, H / 2, FrameHit::Left},
            {g, H / 2, FrameHit::Client},
            {W - g - 1, H / 2, FrameHit::Client},
            {W - g, H / 2, FrameHit::Right}, // on the inner edge, not beyond it: the last column
            {W - 1, H / 2, FrameHit::Right},
            {W / 2, H - g - 1, FrameHit::Client},
            {W / 2, H - g, FrameHit::Right}, // the same for the inner bottom edge
            {W / 2, H - 1, FrameHit::Bottom},
            {0, H - 1, FrameHit::BottomLeft},
            {W - 1, H - 1, FrameHit::BottomRight},
        };
        for (const Case& c : cases)
            EXPECT_EQ(platform::FrameHitTest(framed, dpi, W, H, c.x, c.y), c.expected)
                << "dpi " << dpi << " at " << c.x << ", " << c.y;

        // Maximised there is no grip: the top bar drags, the rest is the view.
        FrameMetrics maximised = framed;
        maximised.maximised = true;
        const Case maximisedCases[] = {
            {W / 2, 0, FrameHit::Top},        {W / 2, 1, FrameHit::Caption},
            {W - 1, 1, FrameHit::Caption},    {W / 2, topBar, FrameHit::Client},
            {W - 1, H - 1, FrameHit::Client}, {1, H / 2, FrameHit::Client},
        };
        for (const Case& c : maximisedCases)
            EXPECT_EQ(platform::FrameHitTest(maximised, dpi, W, H, c.x, c.y), c.expected)
                << "maximised, dpi " << dpi << " at " << c.x << ", " << c.y;

        // With the bars hidden there is no caption and the top edge is the view's.
        const FrameMetrics hidden{4, 1, 0, 0, false, false};
        EXPECT_EQ(platform::FrameHitTest(hidden, dpi, W, H, W / 2, 0), FrameHit::Client) << dpi;
        // The grip does not depend on the bars: this corner and the bottom edge still resize.
        EXPECT_EQ(platform::FrameHitTest(hidden, dpi, W, H, 0, 0), FrameHit::TopLeft) << dpi;
        EXPECT_EQ(platform::FrameHitTest(hidden, dpi, W, H, W / 2, H - 1), FrameHit::Bottom) << dpi;

        // Full screen overrides the grip, so even the corner pixel belongs to the view.
        FrameMetrics fullScreen = framed;
        fullScreen.fullScreen = true;
        EXPECT_EQ(platform::FrameHitTest(fullScreen, dpi, W, H, 0, 0), FrameHit::Client) << dpi;
    }
}

TEST(FrameGeometry, EdgesAndCornersResizeTowardsTheirSide) {
    // The flag says whether the part resizes at all. For Client and Caption the expected edge is
    // merely the value the loop starts with.
    const std::tuple<FrameHit, bool, GdkWindowEdge> cases[] = {
        {FrameHit::Client, false, GDK_WINDOW_EDGE_NORTH},
        {FrameHit::Caption, false, GDK_WINDOW_EDGE_NORTH},
        {FrameHit::Left, true, GDK_WINDOW_EDGE_WEST},
        {FrameHit::Right, true, GDK_WINDOW_EDGE_EAST},
        {FrameHit::Top, true, GDK_WINDOW_EDGE_NORTH},
        {FrameHit::Bottom, true, GDK_WINDOW_EDGE_SOUTH},
        {FrameHit::TopLeft, true, GDK_WINDOW_EDGE_NORTH_WEST},
        {FrameHit::TopRight, true, GDK_WINDOW_EDGE_NORTH_EAST},
        {FrameHit::BottomLeft, true, GDK_WINDOW_EDGE_SOUTH_WEST},
        {FrameHit::BottomRight, true, GDK_WINDOW_EDGE_SOUTH_EAST},
    };
    for (const auto& [hit, resizes, expected] : cases) {
        // Set afresh for each case, so that a part that does not resize can be seen to leave the
        // caller's edge untouched.
        GdkWindowEdge edge = GDK_WINDOW_EDGE_NORTH;
        EXPECT_EQ(platform::FrameHitEdge(hit, edge), resizes) << int(hit);
        EXPECT_EQ(edge, expected) << int(hit);
    }
}

TEST(FrameGeometry, ARestoredWindowComesBackIntoTheNearestMonitorOnBothAxes) {
    const GdkRectangle primary{0, 0, 1920, 1040}; // a work area: the panel takes the bottom
    // Directly right of the primary, covering columns 1920 to 3199.
    const GdkRectangle second{1920, 0, 1280, 1000};
    struct Case {
        const char* name;
        GdkRectangle saved;
        std::vector<GdkRectangle> workAreas;
        GdkRectangle expected;
    };
    // A window moves only as far as it must, each axis on its own: from x 2200 it goes to 1920 -
    // 800 = 1120, and from y 1300 to 1040 - 600 = 440. It shrinks only along an axis where it
    // exceeds the work area. With two monitors the larger overlap decides: at x 1800, 120 columns
    // lie on the primary and 680 on the second, so it moves to 1920.
    const Case cases[] = {
        {"monitor on the left removed", {-1500, 100, 800, 600}, {primary}, {0, 100, 800, 600}},
        {"monitor on the right removed", {2200, 200, 800, 600}, {primary}, {1120, 200, 800, 600}},
        {"monitor above removed", {300, -900, 800, 600}, {primary}, {300, 0, 800, 600}},
        {"off along one axis only", {100, 1300, 800, 600}, {primary}, {100, 440, 800, 600}},
        {"off along both axes", {2500, 1300, 800, 600}, {primary}, {1120, 440, 800, 600}},
        {"larger than the remaining monitor", {-100, -50, 2500, 1400}, {primary}, {0, 0, 1920, 1040}},
        {"taller only", {200, 100, 800, 1400}, {primary}, {200, 0, 800, 1040}},
        {"on a monitor still there", {2000, 100, 800, 600}, {primary, second}, {2000, 100, 800, 600}},
        {"closest of two when on neither", {3400, 300, 800, 600}, {primary, second}, {2400, 300, 800, 600}},
        {"mostly on the second", {1800, 100, 800, 600}, {primary, second}, {1920, 100, 800, 600}},
        {"no monitors known: unchanged", {-5000, 100, 800, 600}, {}, {-5000, 100, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::FitIntoWorkAreas(c.saved, c.workAreas), c.expected) << c.name;
}

} // namespace
