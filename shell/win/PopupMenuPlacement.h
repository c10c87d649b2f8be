#pragma once

#include "framework/core/QXRect.h"

#include <gdk/gdk.h>

// Where a popup menu opens: a rectangle to anchor it to and which point of
// the rectangle meets which corner or edge of the menu, in the terms of
// gtk_menu_popup_at_rect.
//
// The menu's edge named by the alignments meets the point: horizontal
// 0 left, 1 right, 2 centre; vertical 0 top, 1 bottom, 2 centre (other
// values count as 0), so 1 and 1 open the menu left of and above the point.
// A rectangle to keep clear of (a toolbar button) takes the place of the
// point vertically: the menu opens above it (vertical 1), below it
// (vertical 0) or level with its middle (2), still at the point's x. When
// the screen has no room on that side the menu flips to the other side, so
// it never covers the rectangle.
struct PopupMenuPlacement {
    GdkRectangle rect{}; // screen coordinates
    GdkGravity rectAnchor = GDK_GRAVITY_NORTH_WEST;
    GdkGravity menuAnchor = GDK_GRAVITY_NORTH_WEST;
    GdkAnchorHints hints = GdkAnchorHints(GDK_ANCHOR_FLIP_Y | GDK_ANCHOR_SLIDE_X | GDK_ANCHOR_RESIZE_Y);

    bool operator==(const PopupMenuPlacement& other) const {
        return rect.x == other.rect.x && rect.y == other.rect.y && rect.width == other.rect.width &&
               rect.height == other.rect.height && rectAnchor == other.rectAnchor &&
               menuAnchor == other.menuAnchor && hints == other.hints;
    }
};

PopupMenuPlacement PlacePopupMenu(const QXPoint& point, const QXRect& exclusion, int horizontalAlignment,
                                  int verticalAlignment);
