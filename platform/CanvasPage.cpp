/*
 * Wraps a GTK drawing area and passes its drawing and size changes to handlers set by the owner.
 * Pointer events show the cursor and restart a one-shot timer; when that runs out, m_shouldHide
 * decides whether the cursor is blanked. The signals and the timer carry a bare pointer to the
 * page, so the destructor has to detach both before the page goes.
 */
#include "platform/CanvasPage.h"

#include "platform/UiThread.h"

namespace platform {

CanvasPage::CanvasPage() : m_area(gtk_drawing_area_new()) {
    // Takes over the floating reference, so the area lives until the destructor's unref even if a
    // container drops it.
    g_object_ref_sink(m_area);
    // As the active view it holds the keyboard.
    gtk_widget_set_can_focus(m_area, TRUE);
    gtk_widget_add_events(m_area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(m_area, "draw", G_CALLBACK(OnDrawSignal), this);
    g_signal_connect(m_area, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
    g_signal_connect(m_area, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_area, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(m_area, "button-press-event", G_CALLBACK(OnButton), this);
}

CanvasPage::~CanvasPage() {
    AssertUiThread("CanvasPage::~CanvasPage");
    StopTimer();
    // Done before the destroy, so that no signal raised while the widget is torn down reaches the
    // page.
    g_signal_handlers_disconnect_by_data(m_area, this);
    gtk_widget_destroy(m_area);
    g_object_unref(m_area);
}

void CanvasPage::QueueRedraw() {
    gtk_widget_queue_draw(m_area);
}

gboolean CanvasPage::OnDrawSignal(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* page = static_cast<CanvasPage*>(self);
    if (page->m_draw)
        page->m_draw(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    // TRUE ends the signal's emission, so no later draw handler paints over the frame.
    return TRUE;
}

void CanvasPage::OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto* page = static_cast<CanvasPage*>(self);
    if (page->m_size)
        page->m_size(allocation->width, allocation->height);
}

void CanvasPage::SetHideCursor(bool hide) {
    m_hideCursor = hide;
    // Switching off acts at once. Switching on starts no timer; the next motion or click does.
    if (!hide) {
        StopTimer();
        ShowCursor();
    }
}

void CanvasPage::SetQuietHandlers(std::function<bool()> shouldHide, std::function<void()> onQuiet) {
    m_shouldHide = std::move(shouldHide);
    m_onQuiet = std::move(onQuiet);
}

gboolean CanvasPage::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    auto* page = static_cast<CanvasPage*>(self);
    if (!page->m_hideCursor)
        return FALSE;
    // A motion event without a real move (as some servers send after a
    // cursor change) does not bring the cursor back.
    if (!page->m_seenPointer || event->x_root != page->m_lastX || event->y_root != page->m_lastY) {
        // Until this is set, the zeros in m_lastX and m_lastY are no real position, so a first
        // event at 0,0 still counts as a move.
        page->m_seenPointer = true;
        page->m_lastX = event->x_root;
        page->m_lastY = event->y_root;
        page->ShowCursor();
    }
    page->StartTimer();
    return FALSE;
}

gboolean CanvasPage::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
    auto* page = static_cast<CanvasPage*>(self);
    // Otherwise the timer could blank the cursor after the pointer has left.
    page->StopTimer();
    page->ShowCursor();
    return FALSE;
}

gboolean CanvasPage::OnButton(GtkWidget*, GdkEventButton*, gpointer self) {
    auto* page = static_cast<CanvasPage*>(self);
    page->ShowCursor();
    page->StartTimer();
    return FALSE;
}

gboolean CanvasPage::OnQuietTimer(gpointer self) {
    auto* page = static_cast<CanvasPage*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten before a handler can
    // start or stop a timer.
    page->m_timer = 0;
    if (page->m_shouldHide && page->m_shouldHide()) {
        page->HideCursor();
        if (page->m_onQuiet)
            page->m_onQuiet();
    }
    return G_SOURCE_REMOVE;
}

void CanvasPage::StartTimer() {
    // At most one timer is pending. With a delay of 3000 ms, motion at 0 and at 2000 ms lets it
    // fire at about 5000 ms.
    StopTimer();
    m_timer = g_timeout_add(static_cast<guint>(m_quietDelay.count()), OnQuietTimer, this);
}

void CanvasPage::StopTimer() {
    if (m_timer) {
        g_source_remove(m_timer);
        m_timer = 0;
    }
}

void CanvasPage::ShowCursor() {
    m_cursorHidden = false;
    // The area has no window until it is realized. A null cursor means the parent window's cursor
    // is used.
    if (GdkWindow* window = gtk_widget_get_window(m_area))
        gdk_window_set_cursor(window, nullptr);
}

void CanvasPage::HideCursor() {
    GdkWindow* window = gtk_widget_get_window(m_area);
    if (!window)
        return;
    GdkCursor* blank = gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR);
    gdk_window_set_cursor(window, blank);
    // The window keeps its own reference to the cursor, so the one from creation is given up here.
    g_object_unref(blank);
    m_cursorHidden = true;
}

} // namespace platform
