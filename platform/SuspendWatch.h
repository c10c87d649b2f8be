#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>

namespace platform {

// Tells whether the application is suspended: while its main window is
// minimised, and between logind's PrepareForSleep(true) and (false) where a
// system bus answers. `changed` runs on the UI thread each time the answer
// changes. UI thread.
class SuspendWatch {
public:
    using Changed = std::function<void(bool suspended)>;

    // `systemBus`: the bus to hear logind on (a reference is held); the
    // system bus when null. Without one only the window is watched.
    SuspendWatch(GtkWindow* window, Changed changed, GDBusConnection* systemBus = nullptr);
    ~SuspendWatch();
    SuspendWatch(const SuspendWatch&) = delete;
    SuspendWatch& operator=(const SuspendWatch&) = delete;

    bool IsSuspended() const { return m_reported; }

private:
    static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void OnPrepareForSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                                  GVariant* parameters, gpointer self);
    void Report();

    GtkWindow* m_window = nullptr;
    Changed m_changed;
    GDBusConnection* m_bus = nullptr;
    gulong m_stateHandler = 0;
    guint m_subscription = 0;
    bool m_minimised = false;
    bool m_sleeping = false;
    bool m_reported = false;
};

} // namespace platform
