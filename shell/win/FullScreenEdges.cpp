/*
 * Tests points against the monitor rectangle, whose right and bottom lie one past the last pixel.
 * The pointer test keeps no state; a swipe runs from TouchDown through TouchMoved, or ends
 * unanswered at TouchUp, with one touch tracked at a time.
 */
#include "shell/win/FullScreenEdges.h"

FullScreenEdges::Edge FullScreenEdges::PointerEdge(int x, int y) const {
    const QXRect& m = m_monitor;
    if (m.IsEmpty() || x < m.left || x >= m.right)
        return kNone;
    if (y >= m.top && y < m.top + kPointerDepth)
        return kTop;
    if (y >= m.bottom - kPointerDepth && y < m.bottom)
        return kBottom;
    return kNone;
}

void FullScreenEdges::TouchDown(std::uint64_t touch, int x, int y) {
    const QXRect& m = m_monitor;
    if (m_tracking || m.IsEmpty())
        return;
    // The order settles the corners: top and bottom win over the sides.
    Edge edge = kNone;
    if (y <= m.top + kTouchDepth - 1)
        edge = kTop;
    else if (y >= m.bottom - kTouchDepth)
        edge = kBottom;
    else if (x <= m.left + kTouchDepth - 1)
        edge = kLeft;
    else if (x >= m.right - kTouchDepth)
        edge = kRight;
    if (edge == kNone)
        return;
    m_tracking = true;
    m_touch = touch;
    m_edge = edge;
}

FullScreenEdges::Edge FullScreenEdges::TouchMoved(std::uint64_t touch, int x, int y) {
    if (!m_tracking || touch != m_touch)
        return kNone;
    const QXRect& m = m_monitor;
    // Clear of all four edges, so a finger sliding along one does not count.
    const bool inside = x >= m.left + kSwipeDistance && x < m.right - kSwipeDistance &&
                        y >= m.top + kSwipeDistance && y < m.bottom - kSwipeDistance;
    if (!inside)
        return kNone;
    // Cleared before answering, so later moves of this touch give kNone.
    m_tracking = false;
    return m_edge;
}

void FullScreenEdges::TouchUp(std::uint64_t touch) {
    if (m_tracking && touch == m_touch)
        m_tracking = false;
}
