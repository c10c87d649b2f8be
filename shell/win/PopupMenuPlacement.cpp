#include "shell/win/PopupMenuPlacement.h"

namespace {

// 0 for the left or top edge, 1 for the centre, 2 for the right or bottom
// edge.
int EdgeOf(int alignment) {
    switch (alignment) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

GdkGravity GravityOf(int column, int row) {
    static constexpr GdkGravity kGravities[3][3] = {
        {GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH, GDK_GRAVITY_NORTH_EAST},
        {GDK_GRAVITY_WEST, GDK_GRAVITY_CENTER, GDK_GRAVITY_EAST},
        {GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_SOUTH, GDK_GRAVITY_SOUTH_EAST},
    };
    return kGravities[row][column];
}

} // namespace

PopupMenuPlacement PlacePopupMenu(const QXPoint& point, const QXRect& exclusion, int horizontalAlignment,
                                  int verticalAlignment) {
    const int column = EdgeOf(horizontalAlignment);
    const int row = EdgeOf(verticalAlignment);
    PopupMenuPlacement placement;
    placement.menuAnchor = GravityOf(column, row);
    if (exclusion.IsEmpty()) {
        placement.rect = {point.x, point.y, 1, 1};
        placement.rectAnchor = GDK_GRAVITY_NORTH_WEST;
        return placement;
    }
    placement.rect = {point.x, exclusion.top, 1, exclusion.bottom - exclusion.top};
    // The menu's bottom goes to the rectangle's top and the other way round.
    placement.rectAnchor = GravityOf(0, 2 - row);
    return placement;
}
