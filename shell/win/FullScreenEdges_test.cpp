/*
 * Checks the edge strips and the swipe tracking at the exact pixels where the answer changes. The
 * monitor starts at x = 1920, so a mix-up of screen and monitor coordinates shows. Each swipe case
 * runs one touch through down, moves and up on a fresh object, and the last test interleaves two
 * touches.
 */
#include "shell/win/FullScreenEdges.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Edge = FullScreenEdges::Edge;

// A monitor at (1920, 0), 1280 x 800, as a second one to the right.
constexpr QXRect kMonitor{1920, 0, 3200, 800};

TEST(FullScreenEdges, ThePointerNearTheTopOrBottomEdgeAsksForTheBars) {
    FullScreenEdges edges;
    EXPECT_EQ(edges.PointerEdge(2000, 0), FullScreenEdges::kNone) << "no monitor yet";
    edges.SetMonitor(kMonitor);
    struct Case {
        int x, y;
        Edge edge;
    };
    // The strips are five rows deep: 0 to 4 at the top and 795 to 799 at the bottom, with 5 and
    // 794 the nearest rows outside.
    const Case cases[] = {
        {2000, 0, FullScreenEdges::kTop},      {2000, 4, FullScreenEdges::kTop},
        {2000, 5, FullScreenEdges::kNone},     {2000, 400, FullScreenEdges::kNone},
        {2000, 794, FullScreenEdges::kNone},   {2000, 795, FullScreenEdges::kBottom},
        {2000, 799, FullScreenEdges::kBottom}, {1920, 400, FullScreenEdges::kNone}, // the left side
        {3199, 400, FullScreenEdges::kNone},   {100, 0, FullScreenEdges::kNone},    // another monitor
    };
    for (const Case& c : cases)
        EXPECT_EQ(edges.PointerEdge(c.x, c.y), c.edge) << c.x << "," << c.y;
}

// A touch is a swipe when it goes down within 6 pixels of an edge and moves
// more than 10 pixels in from every edge; it is told once.
TEST(FullScreenEdges, ATouchFromAnEdgeMovingInwardsIsASwipeOnce) {
    struct Point {
        int x, y;
    };
    struct Case {
        const char* name;
        Point down;
        std::vector<Point> moves;
        Edge swipe; // told at the last move
    };
    // Touch strips are six pixels deep, so 794 starts a bottom swipe though the pointer gets
    // nothing there. Row 789 is the last one clear of the bottom edge (800 - 10 = 790 is still too
    // near), and row 9 is one short at the top.
    const Case cases[] = {
        {"from the top, 40 down", {2400, 3}, {{2400, 8}, {2400, 43}}, FullScreenEdges::kTop},
        {"from the bottom", {2400, 794}, {{2400, 789}}, FullScreenEdges::kBottom},
        {"from the left", {1925, 300}, {{1931, 300}}, FullScreenEdges::kLeft},
        {"from the right", {3194, 300}, {{3180, 300}}, FullScreenEdges::kRight},
        {"not near an edge", {2400, 6}, {{2400, 100}}, FullScreenEdges::kNone},
        {"only 10 pixels in", {2400, 0}, {{2400, 9}}, FullScreenEdges::kNone},
        {"along the edge", {2400, 2}, {{2600, 2}, {2800, 5}}, FullScreenEdges::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenEdges edges;
        edges.SetMonitor(kMonitor);
        edges.TouchDown(7, c.down.x, c.down.y);
        Edge told = FullScreenEdges::kNone;
        // Only the last answer is kept: a swipe told too early, at {2400, 8}, would leave kNone
        // here and fail the case.
        for (const Point& p : c.moves)
            told = edges.TouchMoved(7, p.x, p.y);
        EXPECT_EQ(told, c.swipe);
        if (c.swipe != FullScreenEdges::kNone) {
            EXPECT_EQ(edges.TouchMoved(7, 2400, 400), FullScreenEdges::kNone) << "told once";
        }
        // The last two cases are still tracked at this point, so it is the lift that ends them.
        edges.TouchUp(7);
        EXPECT_FALSE(edges.IsTracking());
    }
}

// The second finger lands in the bottom strip, so only the touch already tracked keeps it out.
// Neither its move nor its lift may disturb the first.
TEST(FullScreenEdges, OnlyTheTrackedTouchCountsUntilItEnds) {
    FullScreenEdges edges;
    edges.SetMonitor(kMonitor);
    edges.TouchDown(1, 2400, 2);
    edges.TouchDown(2, 2400, 797); // a second finger at the bottom edge
    EXPECT_EQ(edges.TouchMoved(2, 2400, 400), FullScreenEdges::kNone);
    edges.TouchUp(2);
    EXPECT_TRUE(edges.IsTracking());
    edges.TouchUp(1);
    EXPECT_FALSE(edges.IsTracking());
    EXPECT_EQ(edges.TouchMoved(1, 2400, 400), FullScreenEdges::kNone) << "ended before it moved in";
}

} // namespace
