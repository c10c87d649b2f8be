/*
 * Holds one GTK widget for a bar's child through its own reference, from the single successful
 * attach until destruction.
 */
#include "shell/win/ApplicationBarChildWnd.h"

ApplicationBarChildWnd::~ApplicationBarChildWnd() {
    if (!m_widget)
        return;
    // The pointer is still valid if the parent was destroyed first, thanks to the reference taken
    // in AttachWidget.
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
}

bool ApplicationBarChildWnd::IsWindowVisible() const {
    return m_widget && gtk_widget_get_visible(m_widget);
}

bool ApplicationBarChildWnd::AttachWidget(GtkWidget* parent, GtkWidget* widget) {
    if (m_widget || !parent || !widget || !GTK_IS_CONTAINER(parent))
        return false;
    m_widget = GTK_WIDGET(g_object_ref_sink(widget));
    gtk_container_add(GTK_CONTAINER(parent), widget);
    gtk_widget_show(widget);
    return true;
}
