/*
 * Runs one top-level GTK window built in layers: an overlay whose main child is a content
 * container for pages, with bars floated above it where a callback puts them. Most work starts
 * from GTK signals, whose static handlers get the object back from their user-data pointer, so the
 * object must keep its address while they are connected. The style callback, the insets and the
 * window state meet in CurrentFrame, and margins, hit-testing and painting read the frame from
 * there. A change to any of those inputs therefore needs new content margins and a redraw.
 */
#include "platform/MainFrameWindow.h"

#include "platform/Display.h"
#include "platform/FillContainer.h"

#include "framework/core/QXSystemQueries.h"

#include <algorithm>
#include <vector>

namespace platform {

MainFrameWindow::MainFrameWindow(const std::string& title, int width, int height)
    : m_window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), m_overlay(gtk_overlay_new()),
      m_content(NewFillContainer(true)) {
    // GTK itself owns a toplevel, so gtk_window_new leaves the caller no reference. The one taken
    // here keeps the pointer valid until the destructor's unref, even once the window has been
    // destroyed.
    g_object_ref_sink(m_window);
    gtk_window_set_title(m_window, title.c_str());
    gtk_window_set_default_size(m_window, width, height);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    // The content area has a window of its own, so a page raised inside it
    // never rises above the bars.
    gtk_container_add(GTK_CONTAINER(m_window), m_overlay);
    gtk_container_add(GTK_CONTAINER(m_overlay), m_content);
    gtk_widget_set_app_paintable(m_overlay, TRUE);
    g_signal_connect(m_overlay, "get-child-position", G_CALLBACK(OnBarPosition), this);
    // Handlers connected this way run before the overlay's own draw handler, which paints the
    // children, so the background ends up beneath the content and the bars.
    g_signal_connect(m_overlay, "draw", G_CALLBACK(OnDrawBackground), this);
    g_signal_connect(m_overlay, "size-allocate", G_CALLBACK(OnOverlayAllocated), this);
    // GDK delivers just the events a window asks for. The press starts moves and resizes, while
    // motion and leave keep the resize cursor right.
    gtk_widget_add_events(GTK_WIDGET(m_window),
                          GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowState), this);
    // After the window's own handler, which gives the focus back to the
    // widget that had it last.
    g_signal_connect_after(m_window, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(m_window, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(m_window, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_window, "leave-notify-event", G_CALLBACK(OnLeave), this);
    if (GdkScreen* screen = gtk_window_get_screen(m_window))
        m_monitorsHandler = g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnMonitorsChanged), this);
    gtk_widget_show(m_overlay);
    gtk_widget_show(m_content);
}

MainFrameWindow::~MainFrameWindow() {
    // The pending timeout holds a bare pointer to this object and would fire into freed memory if
    // it outlived it.
    if (m_relayoutTimer)
        g_source_remove(m_relayoutTimer);
    // The screen does not go away with the window, so its handler needs removing by id; left
    // connected, it would call into a dead object at the next monitor change.
    if (m_monitorsHandler)
        g_signal_handler_disconnect(gtk_window_get_screen(m_window), m_monitorsHandler);
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_overlay, this);
    // Destroying the window destroys the pages still inside it, and each would report to
    // OnPageDestroyed while this object is being torn down. Their handlers go first for that
    // reason.
    gtk_container_foreach(
        GTK_CONTAINER(m_content),
        [](GtkWidget* page, gpointer self) { g_signal_handlers_disconnect_by_data(page, self); }, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
    g_object_unref(m_window);
}

void MainFrameWindow::SetCloseHandler(std::function<void()> onCloseRequested) {
    m_onCloseRequested = std::move(onCloseRequested);
}

void MainFrameWindow::Show() {
    // Pages keep their own visibility; only the frame itself is shown here.
    gtk_widget_show(m_content);
    gtk_widget_show(GTK_WIDGET(m_window));
}

void MainFrameWindow::Hide() {
    gtk_widget_hide(GTK_WIDGET(m_window));
}

void MainFrameWindow::Present() {
    gtk_window_present(m_window);
}

// Takes a page that has no parent yet and refuses null or a widget placed elsewhere. The page is
// hidden before it is added, so it does not appear in a window already on screen; ShowPage reveals
// it. The container takes over a floating reference, and so owns a freshly created page.
bool MainFrameWindow::AddPage(GtkWidget* page) {
    if (!page || gtk_widget_get_parent(page))
        return false;
    gtk_widget_hide(page);
    gtk_container_add(GTK_CONTAINER(m_content), page);
    // A page destroyed while still here leaves by itself.
    g_signal_connect(page, "destroy", G_CALLBACK(OnPageDestroyed), this);
    return true;
}

void MainFrameWindow::RemovePage(GtkWidget* page) {
    if (!HasPage(page))
        return;
    if (m_activePage == page)
        m_activePage = nullptr;
    // Disconnected before the removal, because that drops the container's reference: a page nobody
    // else holds is destroyed right there. A caller that wants to use the page afterwards must
    // hold a reference of its own.
    g_signal_handlers_disconnect_by_data(page, this);
    gtk_container_remove(GTK_CONTAINER(m_content), page);
}

// Clears the active page, which would otherwise dangle: HasPage reads the widget it is given, so
// the next focus or draw would touch freed memory.
void MainFrameWindow::OnPageDestroyed(GtkWidget* page, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    g_signal_handlers_disconnect_by_data(page, frame);
    if (frame->m_activePage == page)
        frame->m_activePage = nullptr;
}

// The widget's parent is the whole record of membership; no separate list has to be kept in step.
// The pointer must be null or a live widget.
bool MainFrameWindow::HasPage(GtkWidget* page) const {
    return page && gtk_widget_get_parent(page) == m_content;
}

// Showing a page other than the active one raises it, but changes neither m_activePage nor the
// focus.
void MainFrameWindow::ShowPage(GtkWidget* page) {
    if (!HasPage(page))
        return;
    gtk_widget_show(page);
    RaiseWidget(page);
    if (page == m_activePage)
        FocusActivePage();
}

void MainFrameWindow::HidePage(GtkWidget* page) {
    if (HasPage(page))
        gtk_widget_hide(page);
}

// Null clears the active page, and a widget that is not a page here is ignored. A hidden page
// stays hidden and gets no focus yet; ShowPage gives it the focus later, so the two calls may come
// in either order.
void MainFrameWindow::SetActivePage(GtkWidget* page) {
    if (page && !HasPage(page))
        return;
    m_activePage = page;
    if (page) {
        RaiseWidget(page);
        FocusActivePage();
    }
}

namespace {

// The first widget in `widget` (itself included) that takes the focus.
GtkWidget* FirstFocusable(GtkWidget* widget) {
    // A hidden or insensitive widget rules out its whole subtree, since nothing inside it could
    // use the focus. The search is depth first, and a container that can take the focus itself
    // wins over its children.
    if (!gtk_widget_get_visible(widget) || !gtk_widget_get_sensitive(widget))
        return nullptr;
    if (gtk_widget_get_can_focus(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = FirstFocusable(GTK_WIDGET(child->data));
    // The list is a copy made for the caller, but the widgets in it are not: free the nodes alone.
    g_list_free(children);
    return found;
}

} // namespace

void MainFrameWindow::FocusActivePage() {
    if (!m_activePage || !HasPage(m_activePage) || !gtk_widget_get_visible(m_activePage))
        return;
    // The search starts from the top of the page on each call, so focus resting on a later widget
    // of the page moves to the first one that can take it.
    if (GtkWidget* target = FirstFocusable(m_activePage))
        if (!gtk_widget_has_focus(target))
            gtk_widget_grab_focus(target);
}

gboolean MainFrameWindow::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self) {
    static_cast<MainFrameWindow*>(self)->FocusActivePage();
    return FALSE;
}

namespace {
constexpr const char* kOpaquePageKey = "glimmerbox-opaque-page";
}

// The mark is stored on the widget itself, so it can be set before the page is added, stays
// through removal and goes when the widget does. Storing null deletes the entry, which is why
// IsPageOpaque can simply test for non-null.
void MainFrameWindow::SetPageOpaque(GtkWidget* page, bool opaque) {
    if (page)
        g_object_set_data(G_OBJECT(page), kOpaquePageKey, opaque ? GINT_TO_POINTER(1) : nullptr);
}

bool MainFrameWindow::IsPageOpaque(GtkWidget* page) {
    return page && g_object_get_data(G_OBJECT(page), kOpaquePageKey) != nullptr;
}

// Tells whether the active page hides everything beneath it, and where. It must be marked opaque,
// be mapped and fill the content area exactly. Use `area` after a true result alone: the last
// check can fail with it already written.
bool MainFrameWindow::OpaqueArea(GdkRectangle& area) const {
    GtkWidget* page = m_activePage;
    if (!page || !HasPage(page) || !IsPageOpaque(page) || !gtk_widget_get_mapped(page) ||
        !gtk_widget_get_mapped(m_content))
        return false;
    GtkAllocation content;
    GtkAllocation own;
    gtk_widget_get_allocation(m_content, &content);
    gtk_widget_get_allocation(page, &own);
    // Pages lie in the content area's own window: at its origin when they
    // cover all of it.
    if (own.x != 0 || own.y != 0 || own.width != content.width || own.height != content.height)
        return false;
    GtkAllocation overlay;
    gtk_widget_get_allocation(m_overlay, &overlay);
    // Allocations count from the enclosing GDK window, while the overlay's draw handler counts
    // from the overlay's corner. With the overlay at (10, 10) and the content at (18, 50), the
    // area starts at (8, 40).
    area = GdkRectangle{content.x - overlay.x, content.y - overlay.y, content.width, content.height};
    return area.width > 0 && area.height > 0;
}

void MainFrameWindow::RecalcLayout() {
    gtk_widget_queue_resize(m_overlay);
    gtk_widget_queue_resize(m_content);
}

// Repeats the placement without measuring again, so OnBarPosition is asked anew for the bars. Use
// RecalcLayout when sizes may have changed too.
void MainFrameWindow::MoveBars() {
    gtk_widget_queue_allocate(m_overlay);
}

// Restarts the wait on each call, so a burst ends in one relayout: calls at 0, 40 and 80 ms lay
// out once, at about 180 ms.
void MainFrameWindow::ScheduleRelayout() {
    if (m_relayoutTimer)
        g_source_remove(m_relayoutTimer);
    m_relayoutTimer = g_timeout_add(100, OnRelayoutTimer, this);
}

gboolean MainFrameWindow::OnRelayoutTimer(gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    // Cleared before the work, since this source ends on return. A stale id would make a later
    // ScheduleRelayout or the destructor remove a source that no longer exists.
    frame->m_relayoutTimer = 0;
    frame->RecalcLayout();
    frame->Invalidate();
    return G_SOURCE_REMOVE;
}

bool MainFrameWindow::AddBar(GtkWidget* bar) {
    if (!bar || gtk_widget_get_parent(bar))
        return false;
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), bar);
    // What the bar lets through reaches the content beneath, not the
    // overlay's own window around the bar.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(m_overlay), bar, TRUE);
    return true;
}

void MainFrameWindow::RemoveBar(GtkWidget* bar) {
    // The content is a child of the overlay as well and would pass the parent test, so it is
    // excluded by name.
    if (bar && gtk_widget_get_parent(bar) == m_overlay && bar != m_content)
        gtk_container_remove(GTK_CONTAINER(m_overlay), bar);
}

void MainFrameWindow::SetBarPlacement(BarPlacement placement) {
    m_barPlacement = std::move(placement);
    gtk_widget_queue_resize(m_overlay);
}

// Negative insets count as zero. Top and bottom enter the frame metrics as bar heights, whereas
// left and right are added directly to the content's margins.
void MainFrameWindow::SetContentInsets(int left, int top, int right, int bottom) {
    m_insets[0] = std::max(0, left);
    m_insets[1] = std::max(0, top);
    m_insets[2] = std::max(0, right);
    m_insets[3] = std::max(0, bottom);
    ApplyContentMargins();
}

// A non-empty source turns off the window manager's decorations and switches on the frame drawn
// and hit-tested here; an empty one reverses both.
void MainFrameWindow::SetFrameStyleSource(FrameStyleSource source) {
    m_frameStyle = std::move(source);
    gtk_window_set_decorated(m_window, m_frameStyle ? FALSE : TRUE);
    if (m_frameStyle) {
        GdkGeometry hints{};
        hints.min_width = hints.min_height = ScaleForDPIAt(300, ScreenDpi());
        gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    } else {
        // An empty hint mask lifts the minimum size set for the custom frame.
        gtk_window_set_geometry_hints(m_window, nullptr, nullptr, GdkWindowHints(0));
        // OnMotion does nothing without a style source, so a resize cursor still showing would
        // otherwise stay.
        ShowCursorFor(FrameHit::Client);
    }
    ApplyContentMargins();
    Invalidate();
}

// Asks the style source afresh on each call, so the source must stay callable while it is set and
// should be cheap: pointer motion comes through here. Full screen holds if either the window state
// or the style says so.
FrameMetrics MainFrameWindow::CurrentFrame() const {
    FrameMetrics metrics;
    metrics.topBar = m_insets[1];
    metrics.bottomBar = m_insets[3];
    metrics.maximised = m_maximised;
    metrics.fullScreen = m_stateFullScreen;
    if (m_frameStyle) {
        const FrameStyle style = m_frameStyle();
        metrics.frame = std::max(0, style.frame);
        metrics.border = std::max(0, style.border);
        metrics.fullScreen = metrics.fullScreen || style.fullScreen;
    }
    return metrics;
}

void MainFrameWindow::ApplyContentMargins() {
    // The frame's insets do not depend on the window's size: measure them on
    // a window larger than any.
    const int large = 1 << 20;
    const GdkRectangle view = FrameViewRect(CurrentFrame(), GdkRectangle{0, 0, large, large});
    gtk_widget_set_margin_start(m_content, view.x + m_insets[0]);
    gtk_widget_set_margin_top(m_content, view.y);
    // What the view leaves free on the right becomes the margin. A view at x = 4 and 1048568 wide,
    // in the 1048576 measured, leaves 1048576 - 4 - 1048568 = 4, plus the right inset.
    gtk_widget_set_margin_end(m_content, large - view.x - view.width + m_insets[2]);
    gtk_widget_set_margin_bottom(m_content, large - view.y - view.height);
}

FrameHit MainFrameWindow::HitTest(int x, int y) const {
    if (!m_frameStyle)
        return FrameHit::Client;
    return FrameHitTest(CurrentFrame(), ScreenDpi(), gtk_widget_get_allocated_width(m_overlay),
                        gtk_widget_get_allocated_height(m_overlay), x, y);
}

void MainFrameWindow::WindowPoint(GdkWindow* eventWindow, double eventX, double eventY, double rootX,
                                  double rootY, int& x, int& y) const {
    GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(m_window));
    // Up through the event's window and its parents: GDK knows where each
    // lies in its parent, so this asks the X server nothing (motion events
    // come many a second).
    GdkWindow* window = eventWindow;
    while (window && window != top) {
        // Each step rewrites the point in the parent's coordinates. An event at (5, 5) in a child
        // lying at (20, 30) becomes (25, 35).
        gdk_window_coords_to_parent(window, eventX, eventY, &eventX, &eventY);
        window = gdk_window_get_effective_parent(window);
    }
    if (window && window == top) {
        x = static_cast<int>(eventX);
        y = static_cast<int>(eventY);
        return;
    }
    // An event of a window outside this one (while a grab holds): from the
    // screen point.
    int originX = 0;
    int originY = 0;
    if (top)
        gdk_window_get_origin(top, &originX, &originY);
    // For example, a screen point of (500, 300) with the window's origin at (100, 80) gives (400,
    // 220).
    x = static_cast<int>(rootX) - originX;
    y = static_cast<int>(rootY) - originY;
}

// Gets the presses that no widget inside has consumed. TRUE ends the handling of a press the frame
// has used; FALSE passes it on.
gboolean MainFrameWindow::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    if (!frame->m_frameStyle || event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    int x = 0;
    int y = 0;
    frame->WindowPoint(event->window, event->x, event->y, event->x_root, event->y_root, x, y);
    const FrameHit hit = frame->HitTest(x, y);
    if (hit == FrameHit::Caption && event->type == GDK_2BUTTON_PRESS) {
        if (frame->m_maximised)
            gtk_window_unmaximize(frame->m_window);
        else
            gtk_window_maximize(frame->m_window);
        return TRUE;
    }
    // GDK reports a double-click as ordinary presses followed by a GDK_2BUTTON_PRESS. The extra
    // events must not start another drag.
    if (event->type != GDK_BUTTON_PRESS)
        return FALSE;
    const int rootX = static_cast<int>(event->x_root);
    const int rootY = static_cast<int>(event->y_root);
    if (hit == FrameHit::Caption) {
        gtk_window_begin_move_drag(frame->m_window, event->button, rootX, rootY, event->time);
        return TRUE;
    }
    GdkWindowEdge edge;
    // A maximised window keeps its size, as it does with the window
    // manager's own frame.
    if (!frame->m_maximised && FrameHitEdge(hit, edge)) {
        gtk_window_begin_resize_drag(frame->m_window, edge, event->button, rootX, rootY, event->time);
        return TRUE;
    }
    return FALSE;
}

gboolean MainFrameWindow::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    if (!frame->m_frameStyle)
        return FALSE;
    int x = 0;
    int y = 0;
    frame->WindowPoint(event->window, event->x, event->y, event->x_root, event->y_root, x, y);
    FrameHit hit = frame->HitTest(x, y);
    GdkWindowEdge edge;
    // OnButtonPress refuses to resize a maximised window, so its edges must not show a resize
    // cursor either.
    if (frame->m_maximised && FrameHitEdge(hit, edge))
        hit = FrameHit::Client;
    frame->ShowCursorFor(hit);
    return FALSE;
}

gboolean MainFrameWindow::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
    // Into a page or out of the window: the edge's cursor stays behind.
    static_cast<MainFrameWindow*>(self)->ShowCursorFor(FrameHit::Client);
    return FALSE;
}

void MainFrameWindow::ShowCursorFor(FrameHit hit) {
    // Motion events come in quick succession; comparing with the last hit spares setting the same
    // cursor again.
    if (m_cursorHit == hit)
        return;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!window)
        return;
    // Recorded after the window check, so a call made before the window is realized does not count
    // as done and the next one tries again.
    m_cursorHit = hit;
    const char* name = nullptr;
    switch (hit) {
    case FrameHit::Left:
    case FrameHit::Right:
        name = "ew-resize";
        break;
    case FrameHit::Top:
    case FrameHit::Bottom:
        name = "ns-resize";
        break;
    case FrameHit::TopLeft:
    case FrameHit::BottomRight:
        name = "nwse-resize";
        break;
    case FrameHit::TopRight:
    case FrameHit::BottomLeft:
        name = "nesw-resize";
        break;
    case FrameHit::Client:
    case FrameHit::Caption:
        break;
    }
    // A null cursor makes the window fall back to the inherited one, which is how Client and
    // Caption drop the resize shape. The window keeps its own reference, so the one created here
    // is released below.
    GdkCursor* cursor = name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name) : nullptr;
    gdk_window_set_cursor(window, cursor);
    if (cursor)
        g_object_unref(cursor);
}

gboolean MainFrameWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    // This event also reports changes such as focus, which leave the frame as it is.
    if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) {
        frame->m_maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        frame->m_stateFullScreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        frame->ApplyContentMargins();
        frame->Invalidate();
    }
    return FALSE; // others hear the change too
}

void MainFrameWindow::OnOverlayAllocated(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    // The signal also comes when a relayout or MoveBars leaves the size alone. Filtering those
    // out, and storing the new size before the call, lets the resize handler ask for a layout
    // without setting itself off again.
    if (allocation->width == frame->m_allocatedWidth && allocation->height == frame->m_allocatedHeight)
        return;
    frame->m_allocatedWidth = allocation->width;
    frame->m_allocatedHeight = allocation->height;
    if (frame->m_onResized)
        frame->m_onResized();
}

void MainFrameWindow::SetResizedHandler(std::function<void()> onResized) {
    m_onResized = std::move(onResized);
}

void MainFrameWindow::SetDisplayChangedHandler(std::function<void()> onDisplayChanged) {
    m_onDisplayChanged = std::move(onDisplayChanged);
}

void MainFrameWindow::OnMonitorsChanged(GdkScreen*, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    if (frame->m_onDisplayChanged)
        frame->m_onDisplayChanged();
}

void MainFrameWindow::SavePlacement() {
    Placement placement{};
    gtk_window_get_position(m_window, &placement.rect.x, &placement.rect.y);
    gtk_window_get_size(m_window, &placement.rect.width, &placement.rect.height);
    placement.maximised = m_maximised;
    m_saved = placement;
}

bool MainFrameWindow::RestorePlacement() {
    if (!m_saved)
        return false;
    std::vector<GdkRectangle> workAreas;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    // The monitors are read at restore time, because they may have changed since the placement was
    // saved.
    for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
        workAreas.push_back(area);
    }
    const GdkRectangle place = FitIntoWorkAreas(m_saved->rect, workAreas);
    gtk_window_move(m_window, place.x, place.y);
    // GTK rejects a size that is not positive; the window then keeps the size it has.
    if (place.width > 0 && place.height > 0)
        gtk_window_resize(m_window, place.width, place.height);
    // Maximised last, so that the place and size set above are what the window returns to when
    // unmaximised.
    if (m_saved->maximised)
        gtk_window_maximize(m_window);
    return true;
}

void MainFrameWindow::PaintFrame(cairo_t* cr, int width, int height) const {
    const FrameMetrics m = CurrentFrame();
    if (!m_frameStyle || m.fullScreen || m.border <= 0)
        return;
    const FrameStyle style = m_frameStyle();
    cairo_save(cr);
    cairo_set_source_rgb(cr, style.red, style.green, style.blue);
    cairo_set_line_width(cr, 1);
    // Lines of one pixel through pixel centres; an outline from (l, t) to
    // (r, b) covers l .. r - 1 and t .. b - 1.
    const auto outline = [cr](int l, int t, int r, int b) {
        // In a window smaller than its frame the right or bottom edge can fall before the left or
        // top one, and a negative size would draw a mirrored box.
        if (r - l >= 1 && b - t >= 1)
            cairo_rectangle(cr, l + 0.5, t + 0.5, r - l - 1, b - t - 1);
    };
    const auto line = [cr, width](int y) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, width, y + 0.5);
    };
    for (int i = 0; i < m.border; ++i) {
        if (m.maximised) {
            // The bands between the bars and the view.
            line(m.topBar + i);
            // With height 600, a bottom bar of 20 and a border of 2, these lines fall on rows 578
            // and 579, just above the bar.
            line(height - m.bottomBar - m.border + i);
        } else {
            outline(i, i, width - i, height - i);
            // In an 800 x 600 window with frame 4, border 1, top bar 30 and bottom bar 20, the
            // first pass outlines (3, 31) to (797, 576), covering columns 3 to 796 and rows 31 to
            // 575.
            outline(m.frame - m.border + i, m.topBar + m.border + i, width - m.frame + m.border - i,
                    height - m.frame - m.bottomBar - i);
        }
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void MainFrameWindow::SetBackgroundPainter(BackgroundPainter painter) {
    m_backgroundPainter = std::move(painter);
    gtk_widget_queue_draw(m_overlay);
}

// TRUE makes the overlay use this rectangle instead of the bar's own alignment and margins.
// Coordinates count from the overlay's corner, and without a placement callback a bar gets an
// empty rectangle.
gboolean MainFrameWindow::OnBarPosition(GtkOverlay*, GtkWidget* bar, GdkRectangle* place, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    GtkAllocation window;
    gtk_widget_get_allocation(frame->m_overlay, &window);
    *place = GdkRectangle{0, 0, 0, 0};
    if (frame->m_barPlacement)
        *place = ClampToArea(frame->m_barPlacement(bar, window.width, window.height),
                             GtkAllocation{0, 0, window.width, window.height});
    // GTK wants every child measured before it is placed.
    gint ignored = 0;
    gtk_widget_get_preferred_width(bar, &ignored, nullptr);
    gtk_widget_get_preferred_height(bar, &ignored, nullptr);
    return TRUE;
}

gboolean MainFrameWindow::OnDrawBackground(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    // Beneath an opaque page nothing of the background would show: a redraw
    // of the page alone (a slideshow's every frame) paints none of it, and
    // a larger one paints only around the page.
    GdkRectangle covered;
    const bool pageCovers = frame->OpaqueArea(covered);
    if (pageCovers) {
        GdkRectangle clip;
        if (!gdk_cairo_get_clip_rectangle(cr, &clip))
            return FALSE; // nothing to draw at all
        GdkRectangle outside;
        // The union equals the covered area exactly when the clip lies inside it. With (0, 40,
        // 800, 520) covered, a clip of (100, 100, 200, 200) returns early, while one of the full
        // 800 x 600 goes on to paint.
        gdk_rectangle_union(&clip, &covered, &outside);
        if (outside.x == covered.x && outside.y == covered.y && outside.width == covered.width &&
            outside.height == covered.height)
            return FALSE;
        cairo_save(cr);
        // Under the even-odd rule a point inside both rectangles counts as outside, which leaves
        // the ring around the page.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_rectangle(cr, covered.x, covered.y, covered.width, covered.height);
        cairo_clip(cr);
    }
    if (frame->m_backgroundPainter)
        frame->m_backgroundPainter(cr, width, height);
    // Painted after the background so that the border lines lie on top of it.
    frame->PaintFrame(cr, width, height);
    // GTK goes on to draw the children with this same context, so the ring clip must not outlast
    // the handler.
    if (pageCovers)
        cairo_restore(cr);
    return FALSE; // the content and the bars draw over it
}

void MainFrameWindow::Invalidate() {
    gtk_widget_queue_draw(GTK_WIDGET(m_window));
}

void MainFrameWindow::RaiseWidget(GtkWidget* widget) {
    // A widget without a window of its own reports its parent's, and raising that would reorder
    // the wrong thing; an unrealized one has nothing to raise yet.
    if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget))
        gdk_window_raise(gtk_widget_get_window(widget));
}

// TRUE stops GTK's default, which is to destroy the window. With no close handler set, the close
// button therefore does nothing.
gboolean MainFrameWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    if (frame->m_onCloseRequested)
        frame->m_onCloseRequested();
    return TRUE; // the application decides when the window goes
}

} // namespace platform
