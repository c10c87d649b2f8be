#pragma once

#include "framework/core/QXRect.h"

#include <array>
#include <vector>

// The arithmetic of the application's bars, apart from any window, so it can
// be checked on its own. Lengths are device pixels.

// One of the three places in a bar's row: 0 left, 1 middle, 2 right.
struct BarChildSlot {
    bool counts = false; // present, made and shown
    int width = 0;
    int height = 0;
};

// Where the counted children of a row go in a bar of `width` x `height`:
// each stands on the row's bottom line, which is the bar's bottom edge, or
// `bottomInset` above it (the top bar's border strip in full screen). The
// left child takes its own size at the left, the right one at the right, and
// the middle one the width between them; when the two outer children leave
// no room, the middle one gets an empty rectangle at (0, 0). A child that
// does not count gets nothing (`moved` false) and leaves the others as if it
// were 0 x 0.
struct BarChildPlacement {
    bool moved = false;
    QXRect rect; // in bar coordinates
};
std::array<BarChildPlacement, 3> LayoutBarRow(int width, int height, int bottomInset,
                                              const std::array<BarChildSlot, 3>& slots);

// The height a bar wants: its tallest child (0 without children; invisible
// children count too), plus the border strip in full screen.
int BarRowHeight(const std::vector<int>& childHeights, bool fullScreen, int borderSize);

// The set of caption buttons for a window state: 0 windowed, 1 maximised,
// 2 full screen, 3 tablet mode windowed, 4 tablet mode full screen.
int SelectCaptionButtonSet(bool tabletMode, bool fullScreen, bool maximised);
