#pragma once

#include <gtk/gtk.h>

#include <vector>

// The arithmetic of the main window's own frame: where the view goes inside
// the resize frame, the border lines and the bars, which part of the window
// a point is on, and where a saved window fits on the monitors there are now.
// All values are device pixels, apart from the DPI.
namespace platform {

struct FrameMetrics {
    int frame = 0;  // resize frame at the left, right and bottom edges
    int border = 0; // thickness of the border lines
    int topBar = 0; // bar heights; 0 while the bars are hidden
    int bottomBar = 0;
    bool maximised = false;
    bool fullScreen = false;
};

// What a point of the window is: the view and everything inside the frame
// (Client), the caption that drags the window, or an edge or corner that
// resizes it.
enum class FrameHit { Client, Caption, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The view's rectangle inside a window whose client area is `rect`.
GdkRectangle FrameViewRect(const FrameMetrics& metrics, GdkRectangle rect);

// What the point (x, y), in window coordinates, is in a window of `width` x
// `height` at `dpi`: within 5 DIP plus the frame of an edge (no resize area
// when maximised or full screen), or over the top bar.
FrameHit FrameHitTest(const FrameMetrics& metrics, float dpi, int width, int height, int x, int y);

// The window state's edge for a resize drag: false for Client and Caption.
bool FrameHitEdge(FrameHit hit, GdkWindowEdge& edge);

// `window` moved (and shrunk where too large) into the work area of the
// monitor nearest to it: the one it overlaps most, else the one closest to
// it. Unchanged when there are no work areas.
GdkRectangle FitIntoWorkAreas(GdkRectangle window, const std::vector<GdkRectangle>& workAreas);

} // namespace platform
