/*
 * Pure arithmetic without state: the outer children are placed first, and what lies between them
 * goes to the middle one, whose own width is never read.
 */
#include "shell/win/ApplicationBarLayout.h"

#include <algorithm>

std::array<BarChildPlacement, 3> LayoutBarRow(int width, int height, int bottomInset,
                                              const std::array<BarChildSlot, 3>& slots) {
    auto size = [&](int key, int BarChildSlot::*side) { return slots[key].counts ? slots[key].*side : 0; };
    const int bottom = height - bottomInset;
    const int cx0 = size(0, &BarChildSlot::width);
    const int cx2 = size(2, &BarChildSlot::width);

    std::array<BarChildPlacement, 3> placed;
    placed[0].rect = {0, bottom - size(0, &BarChildSlot::height), cx0, bottom};
    placed[2].rect = {width - cx2, bottom - size(2, &BarChildSlot::height), width, bottom};
    // In a bar 90 wide with outer children of 40 and 60, the right one starts at 30, left of 40,
    // so nothing remains; at 100 both meet at 40 and the middle is zero wide.
    if (width - cx2 < cx0)
        placed[1].rect = {0, 0, 0, 0};
    else
        placed[1].rect = {cx0, bottom - size(1, &BarChildSlot::height), width - cx2, bottom};
    // Children that do not count have a rectangle too, so callers must look at `moved` first.
    for (int key = 0; key < 3; ++key)
        placed[key].moved = slots[key].counts;
    return placed;
}

int BarRowHeight(const std::vector<int>& childHeights, bool fullScreen, int borderSize) {
    int tallest = 0;
    for (int height : childHeights)
        tallest = std::max(tallest, height);
    return tallest + (fullScreen ? borderSize : 0);
}

int SelectCaptionButtonSet(bool tabletMode, bool fullScreen, bool maximised) {
    if (tabletMode)
        return fullScreen ? 4 : 3;
    if (fullScreen)
        return 2;
    return maximised ? 1 : 0;
}
