#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>

namespace platform {

// Tells whether the application is suspended: while its main window is
// minimised, while the session is locked (the session bus's screen saver
// active, or logind's Lock until Unlock for this session), and between
// logind's PrepareForSleep(true) and (false) where a system bus answers. Only
// the owners of the screen saver's and logind's names are heard. `changed`
// runs on the UI thread each time the answer changes. UI thread.
class SuspendWatch {
public:
    using Changed = std::function<void(bool suspended)>;

    // `systemBus`: the bus to hear logind on (a reference is held); the
    // system bus when null. `sessionBus`: the bus to hear the screen saver
    // on; when null the user's session bus, if one is running (none is
    // started for it). Without a bus its signals are not heard.
    SuspendWatch(GtkWindow* window, Changed changed, GDBusConnection* systemBus = nullptr,
                 GDBusConnection* sessionBus = nullptr);
    ~SuspendWatch();
    SuspendWatch(const SuspendWatch&) = delete;
    SuspendWatch& operator=(const SuspendWatch&) = delete;

    bool IsSuspended() const { return m_reported; }

private:
    static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void OnPrepareForSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                                  GVariant* parameters, gpointer self);
    static void OnScreenSaverActive(GDBusConnection*, const char*, const char*, const char*, const char*,
                                    GVariant* parameters, gpointer self);
    static void OnSessionLock(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                              GVariant*, gpointer self);
    void Report();

    GtkWindow* m_window = nullptr;
    Changed m_changed;
    GDBusConnection* m_bus = nullptr;
    gulong m_stateHandler = 0;
    guint m_subscription = 0;
    guint m_lockSubscription = 0;
    guint m_unlockSubscription = 0;
    GDBusConnection* m_sessionBus = nullptr;
    guint m_screenSaverSubscription = 0;
    bool m_minimised = false;
    bool m_locked = false;
    bool m_sleeping = false;
    bool m_reported = false;
};

} // namespace platform
