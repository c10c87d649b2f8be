#pragma once

#include <gtk/gtk.h>

#include <functional>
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
    // Makes the page the active one and raises it; null clears.
    void SetActivePage(GtkWidget* page);
    GtkWidget* ActivePage() const { return m_activePage; }
    // Lays the pages and the bars out again for the window's current size.
    void RecalcLayout();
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
    // The space between the window's edges and the content area.
    void SetContentInsets(int left, int top, int right, int bottom);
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

    GtkWindow* m_window;
    GtkWidget* m_overlay;
    GtkWidget* m_content;
    BarPlacement m_barPlacement;
    BackgroundPainter m_backgroundPainter;
    GtkWidget* m_activePage = nullptr;
    std::function<void()> m_onCloseRequested;
    guint m_relayoutTimer = 0;
};

} // namespace platform
