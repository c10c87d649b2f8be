#include "platform/SuspendWatch.h"

namespace platform {

SuspendWatch::SuspendWatch(GtkWindow* window, Changed changed, GDBusConnection* systemBus)
    : m_window(window), m_changed(std::move(changed)) {
    if (m_window) {
        g_object_ref(m_window);
        m_stateHandler = g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowState), this);
    }
    if (systemBus) {
        m_bus = G_DBUS_CONNECTION(g_object_ref(systemBus));
    } else {
        GError* error = nullptr;
        m_bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (error)
            g_error_free(error); // no system bus (a container, a bare session): the window alone counts
    }
    if (m_bus)
        m_subscription = g_dbus_connection_signal_subscribe(
            m_bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, this, nullptr);
}

SuspendWatch::~SuspendWatch() {
    if (m_bus) {
        if (m_subscription)
            g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
        g_object_unref(m_bus);
    }
    if (m_window) {
        g_signal_handler_disconnect(m_window, m_stateHandler);
        g_object_unref(m_window);
    }
}

gboolean SuspendWatch::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* watch = static_cast<SuspendWatch*>(self);
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        watch->m_minimised = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        watch->Report();
    }
    return FALSE; // other handlers see the change too
}

void SuspendWatch::OnPrepareForSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                                     GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    auto* watch = static_cast<SuspendWatch*>(self);
    watch->m_sleeping = sleeping;
    watch->Report();
}

void SuspendWatch::Report() {
    const bool suspended = m_minimised || m_sleeping;
    if (suspended == m_reported)
        return;
    m_reported = suspended;
    if (m_changed)
        m_changed(suspended);
}

} // namespace platform
