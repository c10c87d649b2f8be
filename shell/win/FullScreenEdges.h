#pragma once

#include "framework/core/QXRect.h"

#include <cstdint>

// Where the pointer and touches meet the edges of a full-screen window, as
// plain arithmetic on screen coordinates. The pointer within 5 pixels of the
// top or bottom edge asks for the bars; a touch that goes down within 6
// pixels of an edge and then moves more than 10 pixels in from every edge is
// a swipe from that edge, told once per touch.
class FullScreenEdges {
public:
    enum Edge : int { kNone = -1, kTop = 0, kBottom = 1, kRight = 2, kLeft = 3 };
    static constexpr int kPointerDepth = 5;
    static constexpr int kTouchDepth = 6;
    static constexpr int kSwipeDistance = 10;

    // The monitor the full-screen window covers.
    void SetMonitor(const QXRect& monitor) { m_monitor = monitor; }
    const QXRect& Monitor() const { return m_monitor; }

    // The edge strip (top or bottom; the side strips ask for nothing) under
    // the pointer at (x, y), else kNone.
    Edge PointerEdge(int x, int y) const;

    // A touch went down: it is tracked when near an edge (a second touch
    // while one is tracked is not).
    void TouchDown(std::uint64_t touch, int x, int y);
    // A tracked touch moved: the edge it swiped in from once it is far
    // enough in (the touch is then no longer tracked), else kNone.
    Edge TouchMoved(std::uint64_t touch, int x, int y);
    // A touch ended or was cancelled.
    void TouchUp(std::uint64_t touch);
    bool IsTracking() const { return m_tracking; }

private:
    QXRect m_monitor;
    bool m_tracking = false;
    std::uint64_t m_touch = 0;
    Edge m_edge = kNone;
};
