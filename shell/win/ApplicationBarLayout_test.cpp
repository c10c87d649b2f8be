/*
 * Table-driven checks of the bar arithmetic, with no window needed. Each test loops over rows of
 * inputs and expected results and uses non-fatal checks, so a failing row is described in the
 * message and the later ones still run. Row placement, bar height and the caption button set are
 * tested apart and share no state.
 */
#include "shell/win/ApplicationBarLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Value-initialised, so `counts` is false and the slot is taken as absent.
constexpr BarChildSlot kNone{};
BarChildSlot Slot(int width, int height) {
    return {true, width, height};
}

struct RowCase {
    std::string name;
    int width, height, inset;
    std::array<BarChildSlot, 3> slots;
    std::array<QXRect, 3> expected;
    // Rows that leave this out expect all three children to be placed.
    std::array<bool, 3> moved{true, true, true};
};

// Spells a rectangle as (left,top,right,bottom) for the failure messages.
std::string Show(const QXRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST(ApplicationBarLayout, RowPlacesLeftMiddleAndRightOnTheBottomLine) {
    // In the first row the right child starts at 400 - 96 = 304 and the tops are at 40 - 32 = 8.
    // The row with an inset has its bottom line at 34 - 2 = 32. In the last row the right child
    // starts at 0 - 32 = -32, outside the bar, since outer children keep their size however narrow
    // the bar is.
    const RowCase cases[] = {
        {"three children, middle spans the free width",
         400,
         40,
         0,
         {Slot(32, 32), Slot(64, 32), Slot(96, 32)},
         {QXRect{0, 8, 32, 40}, QXRect{32, 8, 304, 40}, QXRect{304, 8, 400, 40}}},
        {"children of different heights all stand on the bottom",
         300,
         50,
         0,
         {Slot(40, 40), Slot(1, 24), Slot(60, 50)},
         {QXRect{0, 10, 40, 50}, QXRect{40, 26, 240, 50}, QXRect{240, 0, 300, 50}}},
        {"the top bar's border strip in full screen lifts the row",
         300,
         34,
         2,
         {Slot(32, 32), Slot(1, 32), Slot(64, 32)},
         {QXRect{0, 0, 32, 32}, QXRect{32, 0, 236, 32}, QXRect{236, 0, 300, 32}}},
        {"outer children exactly filling the bar leave the middle zero wide",
         100,
         32,
         0,
         {Slot(40, 32), Slot(10, 32), Slot(60, 32)},
         {QXRect{0, 0, 40, 32}, QXRect{40, 0, 40, 32}, QXRect{40, 0, 100, 32}}},
        {"a bar narrower than left plus right collapses the middle; the outer ones overlap",
         90,
         32,
         0,
         {Slot(40, 32), Slot(10, 32), Slot(60, 32)},
         {QXRect{0, 0, 40, 32}, QXRect{0, 0, 0, 0}, QXRect{30, 0, 90, 32}}},
        {"a child that does not count is left alone and taken as 0 x 0",
         200,
         32,
         0,
         {kNone, Slot(10, 32), Slot(50, 32)},
         {QXRect{0, 32, 0, 32}, QXRect{0, 0, 150, 32}, QXRect{150, 0, 200, 32}},
         {false, true, true}},
        {"without a right child the middle reaches the right edge",
         200,
         32,
         0,
         {Slot(50, 32), Slot(10, 20), kNone},
         {QXRect{0, 0, 50, 32}, QXRect{50, 12, 200, 32}, QXRect{200, 32, 200, 32}},
         {true, true, false}},
        {"a bar of no width collapses the middle",
         0,
         32,
         0,
         {Slot(32, 32), Slot(1, 32), Slot(32, 32)},
         {QXRect{0, 0, 32, 32}, QXRect{0, 0, 0, 0}, QXRect{-32, 0, 0, 32}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = LayoutBarRow(c.width, c.height, c.inset, c.slots);
        for (int key = 0; key < 3; ++key) {
            EXPECT_EQ(placed[key].moved, c.moved[key]) << "child " << key;
            // The rectangle of a child that does not count is not compared, so values listed for
            // one, such as (0,32,0,32), have no effect on the result.
            if (c.moved[key]) {
                EXPECT_EQ(placed[key].rect, c.expected[key])
                    << "child " << key << ": " << Show(placed[key].rect) << " wanted "
                    << Show(c.expected[key]);
            }
        }
    }
}

TEST(ApplicationBarLayout, BarHeightIsTheTallestChildPlusTheBorderInFullScreen) {
    struct Case {
        std::vector<int> heights;
        bool fullScreen;
        int border;
        int expected;
    };
    // The border is added after the maximum is taken: 48 + 1 = 49, and with no children 0 + 2 = 2.
    // Outside full screen it is ignored.
    const Case cases[] = {
        {{}, false, 2, 0},
        {{}, true, 2, 2},
        {{32, 48, 40}, false, 1, 48},
        {{32, 48, 40}, true, 1, 49},
        {{64, 64, 64}, true, 2, 66},
        {{0, 0}, true, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarRowHeight(c.heights, c.fullScreen, c.border), c.expected)
            << "full screen " << c.fullScreen << ", " << c.heights.size() << " children";
}

TEST(ApplicationBarLayout, CaptionButtonSetFollowsTheWindowState) {
    struct Case {
        bool tablet, full, maximised;
        int set;
    };
    // All eight combinations are here; maximised changes the result only in the first pair, where
    // neither tablet mode nor full screen is on.
    const Case cases[] = {
        {false, false, false, 0}, {false, false, true, 1}, {false, true, false, 2}, {false, true, true, 2},
        {true, false, false, 3},  {true, false, true, 3},  {true, true, false, 4},  {true, true, true, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectCaptionButtonSet(c.tablet, c.full, c.maximised), c.set)
            << "tablet " << c.tablet << ", full screen " << c.full << ", maximised " << c.maximised;
}

} // namespace
