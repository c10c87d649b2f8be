#pragma once

#include "platform/FrameGeometry.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The application's top-level window. Closing it asks the application to
// quit through `onCloseRequested`; the window itself stays until destroyed.
//
// The window's content area holds the pages: each page's widget is added to
// it once, shown and hidden any number of times, and removed at its end.
// Every shown page is laid over the whole content area (never beyond it,
// whatever the area's size, zero included); the active page is raised above
// the others.
//
// Bars lie above the pages: widgets placed anywhere in the window by the
// bar placement. Clicks that a bar lets through reach what lies beneath it.
// Behind the content area and the bars the window paints its own
// background.
//
// With a frame style the window draws its own frame instead of the window
// manager's: border lines around the content area, a resize frame at the
// left, right and bottom edges, and the top bar as the caption. Presses on
// the window's own parts (not taken by a page or a bar's button) move or
// resize it as the hit test says, a double press on the caption maximises
// or restores it, and the pointer shows the edge it is on.
class MainFrameWindow {
public:
    MainFrameWindow(const std::string& title, int width, int height);
    ~MainFrameWindow();
    MainFrameWindow(const MainFrameWindow&) = delete;
    MainFrameWindow& operator=(const MainFrameWindow&) = delete;

    void SetCloseHandler(std::function<void()> onCloseRequested);
    void Show();
    void Hide();
    void Present();
    GtkWindow* Native() const { return m_window; }

    GtkWidget* ContentArea() const { return m_content; }
    // Adds a page's widget, hidden. False when it is already a page here.
    bool AddPage(GtkWidget* page);
    // Takes a page's widget out of the content area (the caller keeps its own
    // reference); clears the active page when it was this one.
    void RemovePage(GtkWidget* page);
    bool HasPage(GtkWidget* page) const;
    void ShowPage(GtkWidget* page);
    void HidePage(GtkWidget* page);
    // Makes the page the active one and raises it; null clears. A shown
    // active page takes the keyboard focus.
    void SetActivePage(GtkWidget* page);
    // Gives the keyboard focus to the active page when it is shown: to the
    // first widget in it that takes the focus. The window does so itself
    // whenever it gains the focus, and when its active page is shown.
    void FocusActivePage();
    // An opaque page paints every pixel of its area: while it is the active,
    // shown page and covers the content area, the window paints no
    // background beneath it (its redraws then cost the frame nothing).
    static void SetPageOpaque(GtkWidget* page, bool opaque);
    static bool IsPageOpaque(GtkWidget* page);
    GtkWidget* ActivePage() const { return m_activePage; }
    // Lays the pages and the bars out again for the window's current size.
    void RecalcLayout();
    // Places the bars again where the placement puts them, leaving the
    // content area as it is.
    void MoveBars();
    // Lays everything out again and repaints the whole window 100 ms from
    // now, once: asking again before then postpones it.
    void ScheduleRelayout();

    // Adds a bar's widget above the content area; the bar's own visibility
    // is left as it is. False when it is null or has a parent already.
    bool AddBar(GtkWidget* bar);
    // Takes a bar out (the caller keeps its own reference).
    void RemoveBar(GtkWidget* bar);
    // Where a bar goes, in window coordinates, for a window of `width` x
    // `height`. Without a placement bars get no space.
    using BarPlacement = std::function<GtkAllocation(GtkWidget* bar, int width, int height)>;
    void SetBarPlacement(BarPlacement placement);
    // The space the bars take between the window's edges and the content
    // area; with a frame style the frame and its border lines come on top
    // (outside full screen), with the top and bottom insets as the bars'
    // heights.
    void SetContentInsets(int left, int top, int right, int bottom);

    struct FrameStyle {
        int frame = 0;  // resize frame at the left, right and bottom edges
        int border = 0; // thickness of the border lines
        bool fullScreen = false;
        double red = 0, green = 0, blue = 0; // colour of the border lines, 0 to 1
    };
    using FrameStyleSource = std::function<FrameStyle()>;
    // Asked anew at every layout, paint and hit test. None gives the frame
    // back to the window manager.
    void SetFrameStyleSource(FrameStyleSource source);
    // The frame as it is laid out now.
    FrameMetrics CurrentFrame() const;
    // What the point (window coordinates) is on; always Client without a
    // frame style.
    FrameHit HitTest(int x, int y) const;
    bool IsMaximised() const { return m_maximised; }

    // Runs after the window's size changed.
    void SetResizedHandler(std::function<void()> onResized);
    // Runs when monitors come, go or change their geometry.
    void SetDisplayChangedHandler(std::function<void()> onDisplayChanged);

    // Keeps the window's place, size and maximised state.
    void SavePlacement();
    // Puts the window back as SavePlacement found it, moved (and shrunk where
    // too large) into the work area of the nearest monitor there is now, so
    // it never comes back off-screen. False when nothing was kept.
    bool RestorePlacement();
    // Paints the window's background (origin at the window's top-left);
    // none paints nothing.
    using BackgroundPainter = std::function<void(cairo_t* cr, int width, int height)>;
    void SetBackgroundPainter(BackgroundPainter painter);
    // Repaints the whole window.
    void Invalidate();

private:
    static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
    static void RaiseWidget(GtkWidget* widget);
    static void OnPageDestroyed(GtkWidget* page, gpointer self);
    static gboolean OnBarPosition(GtkOverlay*, GtkWidget* bar, GdkRectangle* place, gpointer self);
    static gboolean OnDrawBackground(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnRelayoutTimer(gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean OnFocusIn(GtkWidget*, GdkEventFocus* event, gpointer self);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self);
    static void OnOverlayAllocated(GtkWidget*, GdkRectangle* allocation, gpointer self);
    static void OnMonitorsChanged(GdkScreen*, gpointer self);
    // Where the active page covers the window with its own paint (overlay
    // coordinates); false when nothing does.
    bool OpaqueArea(GdkRectangle& area) const;
    void ApplyContentMargins();
    void PaintFrame(cairo_t* cr, int width, int height) const;
    void ShowCursorFor(FrameHit hit);
    // The point of a pointer event in window coordinates: `eventX`,
    // `eventY` are relative to `eventWindow`, `rootX`, `rootY` to the screen.
    void WindowPoint(GdkWindow* eventWindow, double eventX, double eventY, double rootX, double rootY, int& x,
                     int& y) const;

    GtkWindow* m_window;
    GtkWidget* m_overlay;
    GtkWidget* m_content;
    BarPlacement m_barPlacement;
    BackgroundPainter m_backgroundPainter;
    GtkWidget* m_activePage = nullptr;
    std::function<void()> m_onCloseRequested;
    guint m_relayoutTimer = 0;
    int m_insets[4] = {0, 0, 0, 0}; // left, top, right, bottom
    FrameStyleSource m_frameStyle;
    bool m_maximised = false;
    bool m_stateFullScreen = false;
    std::optional<FrameHit> m_cursorHit;
    std::function<void()> m_onResized;
    std::function<void()> m_onDisplayChanged;
    int m_allocatedWidth = -1;
    int m_allocatedHeight = -1;
    gulong m_monitorsHandler = 0;
    struct Placement {
        GdkRectangle rect;
        bool maximised;
    };
    std::optional<Placement> m_saved;
};

} // namespace platform
