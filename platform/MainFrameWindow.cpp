#include "platform/MainFrameWindow.h"

#include "platform/FillContainer.h"

namespace platform {

MainFrameWindow::MainFrameWindow(const std::string& title, int width, int height)
    : m_window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), m_content(NewFillContainer(false)) {
    g_object_ref_sink(m_window);
    gtk_window_set_title(m_window, title.c_str());
    gtk_window_set_default_size(m_window, width, height);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    // The shell puts its bars around this area later; for now it is all of
    // the window.
    gtk_container_add(GTK_CONTAINER(m_window), m_content);
    gtk_widget_show(m_content);
}

MainFrameWindow::~MainFrameWindow() {
    g_signal_handlers_disconnect_by_data(m_window, this);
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
    gtk_widget_queue_resize(m_content);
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
