#include "platform/SuspendWatch.h"

#include "platform/testing/PrivateDBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using platform::testing::PrivateDBus;

// Hands the window a state change as the window system would.
void SendWindowState(GtkWidget* window, bool minimised) {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = minimised ? GDK_WINDOW_STATE_ICONIFIED : GdkWindowState(0);
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, "window-state-event", event, &handled);
    gdk_event_free(event);
}

// Pumps the default main context until `done` holds; false after a minute.
bool PumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

TEST(SuspendWatch, MinimisingAndLogindSleepSuspendUntilBothAreOver) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    PrivateDBus bus; // stands in for the system bus
    GDBusConnection* watched = bus.Connect();
    GDBusConnection* logind = bus.Connect();
    ASSERT_TRUE(watched && logind);
    ASSERT_TRUE(PrivateDBus::Own(logind, "org.freedesktop.login1"));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
    std::vector<bool> reports;
    {
        platform::SuspendWatch watch(
            GTK_WINDOW(window), [&](bool suspended) { reports.push_back(suspended); }, watched);
        // Hears the same signals as the watch.
        int heard = 0;
        const guint probe = g_dbus_connection_signal_subscribe(
            watched, nullptr, "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
               gpointer count) { ++*static_cast<int*>(count); },
            &heard, nullptr);
        // The bus takes a connection's messages in order: once it has answered
        // this call it has the watch's and the probe's match rules, so no
        // signal sent from now on can pass them by.
        GVariant* id = g_dbus_connection_call_sync(
            watched, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
            nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_TRUE(id);
        g_variant_unref(id);
        const auto sleep = [&](bool sleeping) {
            const int before = heard;
            ASSERT_TRUE(g_dbus_connection_emit_signal(logind, nullptr, "/org/freedesktop/login1",
                                                      "org.freedesktop.login1.Manager", "PrepareForSleep",
                                                      g_variant_new("(b)", sleeping), nullptr));
            ASSERT_TRUE(g_dbus_connection_flush_sync(logind, nullptr, nullptr));
            ASSERT_TRUE(PumpUntil([&] { return heard > before; }));
            // Every subscriber's call of one signal is queued at once: the
            // watch's has run after what is pending now.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        };
        SendWindowState(window, true);
        EXPECT_EQ(reports, std::vector<bool>{true});
        sleep(true); // already suspended: no new report
        SendWindowState(window, false);
        EXPECT_EQ(reports, std::vector<bool>{true}); // still asleep
        sleep(false);
        EXPECT_EQ(reports, (std::vector<bool>{true, false}));
        sleep(true);
        EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
        EXPECT_TRUE(watch.IsSuspended());
        sleep(false);
        EXPECT_FALSE(watch.IsSuspended());
        g_dbus_connection_signal_unsubscribe(watched, probe);
    }
    SendWindowState(window, true); // the watch has gone: nothing more
    EXPECT_EQ(reports.size(), 4u);
    gtk_widget_destroy(window);
    g_object_unref(watched);
    g_object_unref(logind);
}

} // namespace
