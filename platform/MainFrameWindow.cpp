#include "platform/MainFrameWindow.h"

#include "platform/FillContainer.h"

#include <algorithm>

namespace platform {

MainFrameWindow::MainFrameWindow(const std::string& title, int width, int height)
    : m_window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), m_overlay(gtk_overlay_new()),
      m_content(NewFillContainer(true)) {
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
    g_signal_connect(m_overlay, "draw", G_CALLBACK(OnDrawBackground), this);
    gtk_widget_show(m_overlay);
    gtk_widget_show(m_content);
}

MainFrameWindow::~MainFrameWindow() {
    if (m_relayoutTimer)
        g_source_remove(m_relayoutTimer);
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_overlay, this);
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
    g_signal_handlers_disconnect_by_data(page, this);
    gtk_container_remove(GTK_CONTAINER(m_content), page);
}

void MainFrameWindow::OnPageDestroyed(GtkWidget* page, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    g_signal_handlers_disconnect_by_data(page, frame);
    if (frame->m_activePage == page)
        frame->m_activePage = nullptr;
}

bool MainFrameWindow::HasPage(GtkWidget* page) const {
    return page && gtk_widget_get_parent(page) == m_content;
}

void MainFrameWindow::ShowPage(GtkWidget* page) {
    if (!HasPage(page))
        return;
    gtk_widget_show(page);
    RaiseWidget(page);
}

void MainFrameWindow::HidePage(GtkWidget* page) {
    if (HasPage(page))
        gtk_widget_hide(page);
}

void MainFrameWindow::SetActivePage(GtkWidget* page) {
    if (page && !HasPage(page))
        return;
    m_activePage = page;
    if (page)
        RaiseWidget(page);
}

void MainFrameWindow::RecalcLayout() {
    gtk_widget_queue_resize(m_overlay);
    gtk_widget_queue_resize(m_content);
}

void MainFrameWindow::ScheduleRelayout() {
    if (m_relayoutTimer)
        g_source_remove(m_relayoutTimer);
    m_relayoutTimer = g_timeout_add(100, OnRelayoutTimer, this);
}

gboolean MainFrameWindow::OnRelayoutTimer(gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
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
    if (bar && gtk_widget_get_parent(bar) == m_overlay && bar != m_content)
        gtk_container_remove(GTK_CONTAINER(m_overlay), bar);
}

void MainFrameWindow::SetBarPlacement(BarPlacement placement) {
    m_barPlacement = std::move(placement);
    gtk_widget_queue_resize(m_overlay);
}

void MainFrameWindow::SetContentInsets(int left, int top, int right, int bottom) {
    gtk_widget_set_margin_start(m_content, std::max(0, left));
    gtk_widget_set_margin_top(m_content, std::max(0, top));
    gtk_widget_set_margin_end(m_content, std::max(0, right));
    gtk_widget_set_margin_bottom(m_content, std::max(0, bottom));
}

void MainFrameWindow::SetBackgroundPainter(BackgroundPainter painter) {
    m_backgroundPainter = std::move(painter);
    gtk_widget_queue_draw(m_overlay);
}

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
    if (frame->m_backgroundPainter)
        frame->m_backgroundPainter(cr, gtk_widget_get_allocated_width(widget),
                                   gtk_widget_get_allocated_height(widget));
    return FALSE; // the content and the bars draw over it
}

void MainFrameWindow::Invalidate() {
    gtk_widget_queue_draw(GTK_WIDGET(m_window));
}

void MainFrameWindow::RaiseWidget(GtkWidget* widget) {
    if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget))
        gdk_window_raise(gtk_widget_get_window(widget));
}

gboolean MainFrameWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    if (frame->m_onCloseRequested)
        frame->m_onCloseRequested();
    return TRUE; // the application decides when the window goes
}

} // namespace platform
