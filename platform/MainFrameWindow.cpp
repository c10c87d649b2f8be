#include "platform/MainFrameWindow.h"

namespace platform {

MainFrameWindow::MainFrameWindow(const std::string& title, int width, int height)
    : m_window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))) {
    g_object_ref_sink(m_window);
    gtk_window_set_title(m_window, title.c_str());
    gtk_window_set_default_size(m_window, width, height);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
}

MainFrameWindow::~MainFrameWindow() {
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
    g_object_unref(m_window);
}

void MainFrameWindow::SetCloseHandler(std::function<void()> onCloseRequested) {
    m_onCloseRequested = std::move(onCloseRequested);
}

void MainFrameWindow::Show() {
    gtk_widget_show_all(GTK_WIDGET(m_window));
}

void MainFrameWindow::Hide() {
    gtk_widget_hide(GTK_WIDGET(m_window));
}

void MainFrameWindow::Present() {
    gtk_window_present(m_window);
}

gboolean MainFrameWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
    auto* frame = static_cast<MainFrameWindow*>(self);
    if (frame->m_onCloseRequested)
        frame->m_onCloseRequested();
    return TRUE; // the application decides when the window goes
}

} // namespace platform
