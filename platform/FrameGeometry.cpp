/*
 * Computes the main window's frame layout from plain numbers, without touching any window. One
 * part insets the view from the frame, borders and bars, another classifies a point, and its
 * result can be turned into the GDK edge for a resize drag. Separately, a saved window rectangle
 * is matched to one work area and then fitted into it axis by axis.
 */
#include "platform/FrameGeometry.h"

#include "framework/core/QXSystemQueries.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform {

GdkRectangle FrameViewRect(const FrameMetrics& m, GdkRectangle rect) {
    if (m.fullScreen)
        return rect;
    int left = rect.x;
    int top = rect.y;
    int right = rect.x + rect.width;
    int bottom = rect.y + rect.height;
    // Maximised, the side and bottom frame and one of the two upper border lines drop out. For 800
    // x 600 at the origin with frame 4, border 1, top bar 30 and bottom bar 20, the view is (0,
    // 31, 800, 548) maximised and (4, 32, 792, 543) otherwise.
    if (m.maximised) {
        top += m.topBar + m.border;
        bottom -= m.bottomBar + m.border;
    } else {
        top += m.topBar + 2 * m.border;
        left += m.frame;
        right -= m.frame;
        bottom -= m.bottomBar + m.border + m.frame;
    }
    // Bars and frame larger than the window give an empty view, not a negative size.
    return GdkRectangle{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

FrameHit FrameHitTest(const FrameMetrics& m, float dpi, int width, int height, int x, int y) {
    if (m.fullScreen)
        return FrameHit::Client;
    // Only the 5 is scaled by the DPI; the frame is already in device pixels.
    const int grip = m.maximised ? 0 : ScaleForDPIAt(5, dpi) + m.frame;
    const int innerRight = width - grip;
    const int innerBottom = height - grip;
    // The inner rectangle holds its top-left edges, not its bottom-right ones.
    if (x >= grip && x < innerRight && y >= m.topBar && y < innerBottom)
        return FrameHit::Client;
    // Rows and columns in the order they are tried: the first match decides.
    const auto column = [&](FrameHit left, FrameHit right, FrameHit otherwise) {
        // With a grip of 9 and a width of 800, x 9 is left, x 792 is right and x 400 falls to the
        // third choice.
        if (x <= grip)
            return left;
        return x > innerRight ? right : otherwise;
    };
    // Tried before the caption, so the upper strip of the top bar resizes: with grip 9 and a top
    // bar of 30, y 5 is an edge and y 20 is the caption.
    if (y <= grip)
        return column(FrameHit::TopLeft, FrameHit::TopRight, FrameHit::Top);
    if (y <= m.topBar)
        return column(FrameHit::Left, FrameHit::Right, FrameHit::Caption);
    if (y > innerBottom)
        return column(FrameHit::BottomLeft, FrameHit::BottomRight, FrameHit::Bottom);
    return column(FrameHit::Left, FrameHit::Right, FrameHit::Right);
}

// Leaves `edge` untouched when it returns false, so callers must check the result first.
bool FrameHitEdge(FrameHit hit, GdkWindowEdge& edge) {
    switch (hit) {
    case FrameHit::Left:
        edge = GDK_WINDOW_EDGE_WEST;
        return true;
    case FrameHit::Right:
        edge = GDK_WINDOW_EDGE_EAST;
        return true;
    case FrameHit::Top:
        edge = GDK_WINDOW_EDGE_NORTH;
        return true;
    case FrameHit::Bottom:
        edge = GDK_WINDOW_EDGE_SOUTH;
        return true;
    case FrameHit::TopLeft:
        edge = GDK_WINDOW_EDGE_NORTH_WEST;
        return true;
    case FrameHit::TopRight:
        edge = GDK_WINDOW_EDGE_NORTH_EAST;
        return true;
    case FrameHit::BottomLeft:
        edge = GDK_WINDOW_EDGE_SOUTH_WEST;
        return true;
    case FrameHit::BottomRight:
        edge = GDK_WINDOW_EDGE_SOUTH_EAST;
        return true;
    case FrameHit::Client:
    case FrameHit::Caption:
        return false;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return false;
}

namespace {

// The area shared by both, in 64 bits so that adding a position and a length cannot overflow an
// int.
std::int64_t Overlap(const GdkRectangle& a, const GdkRectangle& b) {
    const std::int64_t w =
        std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) - std::max(a.x, b.x);
    const std::int64_t h =
        std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) -
        std::max(a.y, b.y);
    // Both sides must be positive: two negative ones would multiply to a false overlap.
    return w > 0 && h > 0 ? w * h : 0;
}

// How far apart two rectangles are along one axis (0 when they overlap in it).
std::int64_t Gap(std::int64_t start, std::int64_t length, std::int64_t otherStart, std::int64_t otherLength) {
    if (start + length <= otherStart)
        return otherStart - (start + length);
    if (otherStart + otherLength <= start)
        return start - (otherStart + otherLength);
    return 0;
}

// Squared, which is enough for comparing and needs no root.
std::int64_t Distance(const GdkRectangle& a, const GdkRectangle& b) {
    const std::int64_t dx = Gap(a.x, a.width, b.x, b.width);
    const std::int64_t dy = Gap(a.y, a.height, b.y, b.height);
    return dx * dx + dy * dy;
}

// One axis of the window held inside one axis of the area, shrunk when longer.
void FitAxis(int& start, int& length, int areaStart, int areaLength) {
    // The length is cut first, so that the latest start is not before the area's start. In an area
    // from 0 to 1920, start 1800 with length 400 moves to 1520, while length 2500 becomes 1920 at
    // start 0.
    length = std::clamp(length, 0, std::max(0, areaLength));
    const std::int64_t latest = std::int64_t{areaStart} + areaLength - length;
    start = static_cast<int>(std::clamp<std::int64_t>(start, areaStart, latest));
}

} // namespace

GdkRectangle FitIntoWorkAreas(GdkRectangle window, const std::vector<GdkRectangle>& workAreas) {
    if (workAreas.empty())
        return window;
    const GdkRectangle* nearest = &workAreas.front();
    // Minus one means no area has been examined yet, so the first is taken whatever its distance.
    std::int64_t bestOverlap = -1;
    std::int64_t bestDistance = 0;
    for (const GdkRectangle& area : workAreas) {
        const std::int64_t overlap = Overlap(window, area);
        const std::int64_t distance = Distance(window, area);
        // Distance counts only while neither candidate overlaps the window. Both comparisons are
        // strict, so the earlier area wins a tie.
        const bool better = overlap > 0 || bestOverlap > 0 ? overlap > bestOverlap
                                                           : bestOverlap < 0 || distance < bestDistance;
        if (better) {
            nearest = &area;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    // A window at x 1800, 400 wide, beside two 1920 wide areas overlaps the second by 280 columns
    // and the first by 120, so it moves to x 1920.
    FitAxis(window.x, window.width, nearest->x, nearest->width);
    FitAxis(window.y, window.height, nearest->y, nearest->height);
    return window;
}

} // namespace platform
