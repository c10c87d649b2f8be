/*
 * Folds three conditions, a minimised window, a locked session and a machine going to sleep, into
 * one suspended flag. Each GTK or D-Bus callback gets the object as its user data, updates one
 * condition and calls Report, which tells the owner only when the combined answer flips. The
 * constructor takes references and subscribes, and the destructor undoes both. A bus that can't be
 * reached leaves its subscription ids at 0 while the other sources go on working.
 */
#include "platform/SuspendWatch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {

namespace {

// logind's object path of this process's session ($XDG_SESSION_ID), its
// letters and digits kept and every other byte (and a leading digit) written
// as _xx; empty when the process is in no session.
std::string OwnSessionPath() {
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id)
        return {};
    std::string path = "/org/freedesktop/login1/session/";
    for (const char* c = id; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        const bool digit = byte >= '0' && byte <= '9';
        // Session "2" starts with a digit, so its path ends in "_32"; "c2" is kept as it is.
        if (letter || (digit && c != id)) {
            path += *c;
        } else {
            // Room for the underscore, two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", byte);
            path += escaped;
        }
    }
    return path;
}

// The user's session bus when one is running; never starts one.
GDBusConnection* RunningSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // Asking GIO for a session bus may launch one, so it is asked only when the address is set or
    // the runtime directory holds a "bus" entry. With the error code, a failed check counts as no
    // bus instead of throwing.
    if ((!address || !*address) &&
        !(runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error)))
        return nullptr;
    GError* failure = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (failure)
        g_error_free(failure); // the lock is then not heard; minimising still suspends
    return bus;
}

} // namespace

SuspendWatch::SuspendWatch(GtkWindow* window, Changed changed, GDBusConnection* systemBus,
                           GDBusConnection* sessionBus)
    : m_window(window), m_changed(std::move(changed)) {
    if (m_window) {
        g_object_ref(m_window);
        m_stateHandler = g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowState), this);
    }
    if (systemBus) {
        // Either branch leaves m_bus null or owning one reference, so the destructor can release
        // it without knowing where it came from.
        m_bus = G_DBUS_CONNECTION(g_object_ref(systemBus));
    } else {
        GError* error = nullptr;
        m_bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (error)
            g_error_free(error); // no system bus (a container, a bare session): the window alone counts
    }
    if (m_bus) {
        // GDBus delivers signals in the main context that is the subscribing thread's default, so
        // the thread that constructs the watch decides where the callbacks run.
        m_subscription = g_dbus_connection_signal_subscribe(
            m_bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, this, nullptr);
        const std::string session = OwnSessionPath();
        if (!session.empty()) {
            // Lock and Unlock share one handler, which tells them apart by the signal's name.
            m_lockSubscription = g_dbus_connection_signal_subscribe(
                m_bus, "org.freedesktop.login1", "org.freedesktop.login1.Session", "Lock", session.c_str(),
                nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSessionLock, this, nullptr);
            m_unlockSubscription = g_dbus_connection_signal_subscribe(
                m_bus, "org.freedesktop.login1", "org.freedesktop.login1.Session", "Unlock", session.c_str(),
                nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSessionLock, this, nullptr);
        }
    }
    m_sessionBus = sessionBus ? G_DBUS_CONNECTION(g_object_ref(sessionBus)) : RunningSessionBus();
    // The null object path accepts the signal from whichever path the screen saver sends it on.
    if (m_sessionBus)
        m_screenSaverSubscription = g_dbus_connection_signal_subscribe(
            m_sessionBus, "org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
            nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnScreenSaverActive, this, nullptr);
}

SuspendWatch::~SuspendWatch() {
    if (m_sessionBus) {
        if (m_screenSaverSubscription)
            g_dbus_connection_signal_unsubscribe(m_sessionBus, m_screenSaverSubscription);
        g_object_unref(m_sessionBus);
    }
    if (m_bus) {
        // An id of 0 means the subscription was never made, as for Lock and Unlock without a
        // session id.
        for (const guint subscription : {m_subscription, m_lockSubscription, m_unlockSubscription})
            if (subscription)
                g_dbus_connection_signal_unsubscribe(m_bus, subscription);
        g_object_unref(m_bus);
    }
    if (m_window) {
        // The window may outlive the watch, so the handler holding `this` has to go before the
        // reference does.
        g_signal_handler_disconnect(m_window, m_stateHandler);
        g_object_unref(m_window);
    }
}

gboolean SuspendWatch::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* watch = static_cast<SuspendWatch*>(self);
    // The event also comes for other state changes, such as maximising; those leave the flag
    // alone.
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
    // The "b" format writes a whole gboolean, which is an int, so a C++ bool can't take its place.
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    auto* watch = static_cast<SuspendWatch*>(self);
    watch->m_sleeping = sleeping;
    watch->Report();
}

void SuspendWatch::OnScreenSaverActive(GDBusConnection*, const char*, const char*, const char*, const char*,
                                       GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    auto* watch = static_cast<SuspendWatch*>(self);
    watch->m_locked = active;
    watch->Report();
}

void SuspendWatch::OnSessionLock(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                 GVariant*, gpointer self) {
    auto* watch = static_cast<SuspendWatch*>(self);
    watch->m_locked = g_strcmp0(signal, "Lock") == 0;
    watch->Report();
}

void SuspendWatch::Report() {
    const bool suspended = m_minimised || m_sleeping || m_locked;
    // Minimising and then sleeping reports true once; restoring the window during sleep reports
    // nothing, and the wake-up then reports false.
    if (suspended == m_reported)
        return;
    // Set before the callback, so IsSuspended already gives the new answer inside it.
    m_reported = suspended;
    if (m_changed)
        m_changed(suspended);
}

} // namespace platform
