/*
 * Stands in for the desktop's sleep-inhibiting services so that a test can check which D-Bus calls
 * its code made. Construction starts a thread that connects to the bus, exposes the chosen objects
 * and names, and then reports itself ready. From there each method call arrives in one handler,
 * which adds a line of text to a log and sends the reply. The log is shared between the service
 * thread and the test's thread under a mutex. Destruction ends the loop from inside and joins the
 * thread.
 */
#pragma once

// Fake desktop services on a private bus: org.freedesktop.ScreenSaver and
// the portal's Inhibit, each optional, writing down the calls they answer.
// The screen saver's Inhibit can be answered late, as a busy desktop does.

#include "platform/testing/PrivateDBus.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace slideshowtest {

using platform::testing::PrivateDBus;

// The fake services run on a thread of their own with its own main context,
// so a caller on the test's thread can wait for their answers.
class FakeDesktopServices {
public:
    // `inhibitDelay`: how long the screen saver takes to answer Inhibit
    // (its call is written down when it comes). A test waits for the
    // answer before the fake goes.
    FakeDesktopServices(const PrivateDBus& bus, bool screenSaver, bool portal,
                        std::chrono::milliseconds inhibitDelay = {})
        : m_inhibitDelay(inhibitDelay),
          m_thread([this, &bus, screenSaver, portal] { Run(bus, screenSaver, portal); }) {
        // Wait until the names are owned, so a test can call the services as soon as the
        // constructor returns. The flag covers the case where the thread signals before this wait
        // begins. It also makes m_context, written by the thread, visible to the destructor.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~FakeDesktopServices() {
        // Queued on the context rather than quitting the loop directly: the thread may have
        // reported ready without having entered g_main_loop_run yet, and a quit that came before
        // the run would be lost.
        g_main_context_invoke(m_context, Quit, this);
        m_thread.join();
    }
    FakeDesktopServices(const FakeDesktopServices&) = delete;
    FakeDesktopServices& operator=(const FakeDesktopServices&) = delete;

    // Returns a copy taken under the lock, in order of arrival, so a test can look at it while
    // further calls come in.
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    // The order of the interfaces matters: Run picks them by position, 0 for the screen saver, 1
    // for the portal's Inhibit and 2 for its Request.
    static constexpr const char* kXml =
        "<node>"
        " <interface name='org.freedesktop.ScreenSaver'>"
        "  <method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "   <arg type='u' direction='out'/></method>"
        "  <method name='UnInhibit'><arg type='u' direction='in'/></method>"
        " </interface>"
        " <interface name='org.freedesktop.portal.Inhibit'>"
        "  <method name='Inhibit'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
        " </interface>"
        " <interface name='org.freedesktop.portal.Request'>"
        "  <method name='Close'/>"
        " </interface>"
        "</node>";

    void Run(const PrivateDBus& bus, bool screenSaver, bool portal) {
        m_context = g_main_context_new();
        // GDBus delivers an object's method calls on the context that was the thread's default at
        // registration, so this must come before the objects are registered.
        g_main_context_push_thread_default(m_context);
        GDBusConnection* connection = bus.Connect();
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakeDesktopServices::OnCall, nullptr, nullptr, {}};
        std::vector<guint> objects;
        const auto expose = [&](const char* path, int interface) {
            objects.push_back(g_dbus_connection_register_object(connection, path, node->interfaces[interface],
                                                                &vtable, this, nullptr, nullptr));
        };
        // Called after the objects are exposed, so a client that sees the name finds the objects
        // already there.
        const auto own = [&](const char* name) { EXPECT_TRUE(PrivateDBus::Own(connection, name)) << name; };
        if (connection && screenSaver) {
            expose("/org/freedesktop/ScreenSaver", 0);
            own("org.freedesktop.ScreenSaver");
        }
        if (connection && portal) {
            expose("/org/freedesktop/portal/desktop", 1);
            // These paths match the handles OnCall builds from m_requests, so the first two
            // requests can be closed. A test that closes a third needs its path exposed here too.
            expose("/org/freedesktop/portal/desktop/request/1_1/glimmerbox1", 2);
            expose("/org/freedesktop/portal/desktop/request/1_1/glimmerbox2", 2);
            own("org.freedesktop.portal.Desktop");
        }
        m_loop = g_main_loop_new(m_context, FALSE);
        {
            // Reached without a connection as well, so the constructor does not wait forever.
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();
        g_main_loop_run(m_loop);
        for (guint id : objects)
            g_dbus_connection_unregister_object(connection, id);
        g_dbus_node_info_unref(node);
        if (connection) {
            (void)g_dbus_connection_close_sync(connection, nullptr, nullptr); // the bus goes anyway
            g_object_unref(connection);
        }
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    static gboolean Quit(gpointer self) {
        g_main_loop_quit(static_cast<FakeDesktopServices*>(self)->m_loop);
        return G_SOURCE_REMOVE;
    }

    static void OnCall(GDBusConnection*, const char*, const char* path, const char* interface,
                       const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<FakeDesktopServices*>(data);
        std::lock_guard lock(self->m_mutex);
        const std::string call = std::string(interface) + "." + method;
        if (call == "org.freedesktop.ScreenSaver.Inhibit") {
            const char* application = nullptr;
            const char* reason = nullptr;
            // The strings are borrowed from the parameters, so they are copied into the log entry
            // here.
            g_variant_get(parameters, "(&s&s)", &application, &reason);
            self->m_calls.push_back("Inhibit " + std::string(application) + " " + reason);
            // The count rises before use: from 40, the first answer is 41, and giving it back is
            // logged as "UnInhibit 41".
            GVariant* answer = g_variant_new("(u)", ++self->m_cookie);
            if (self->m_inhibitDelay.count() <= 0) {
                g_dbus_method_invocation_return_value(invocation, answer);
                return;
            }
            // Answered later on this thread's loop.
            struct Late {
                GDBusMethodInvocation* invocation;
                GVariant* answer;
            };
            // A timer rather than a sleep, which would hold the mutex and keep the loop from
            // answering other calls.
            GSource* later = g_timeout_source_new(static_cast<guint>(self->m_inhibitDelay.count()));
            g_source_set_callback(
                later,
                [](gpointer data) -> gboolean {
                    auto* late = static_cast<Late*>(data);
                    g_dbus_method_invocation_return_value(late->invocation, late->answer);
                    g_variant_unref(late->answer);
                    delete late;
                    return G_SOURCE_REMOVE;
                },
                new Late{invocation, g_variant_ref_sink(answer)}, nullptr);
            g_source_attach(later, self->m_context);
            g_source_unref(later);
        } else if (call == "org.freedesktop.ScreenSaver.UnInhibit") {
            guint32 cookie = 0;
            g_variant_get(parameters, "(u)", &cookie);
            self->m_calls.push_back("UnInhibit " + std::to_string(cookie));
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (call == "org.freedesktop.portal.Inhibit.Inhibit") {
            guint32 flags = 0;
            // Just the flags are read; the null places skip the window string and the options.
            // Flags of 8 are logged as "portal Inhibit 8".
            g_variant_get(parameters, "(&su@a{sv})", nullptr, &flags, nullptr);
            self->m_calls.push_back("portal Inhibit " + std::to_string(flags));
            const std::string handle =
                "/org/freedesktop/portal/desktop/request/1_1/glimmerbox" + std::to_string(++self->m_requests);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
        } else {
            // Of the methods declared in kXml, Close is what remains; the path tells which request
            // was closed.
            self->m_calls.push_back("Close " + std::string(path));
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    const std::chrono::milliseconds m_inhibitDelay;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    std::vector<std::string> m_calls;
    guint32 m_cookie = 40;
    int m_requests = 0;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    // Declared last so that the mutex, the condition and the other fields exist before the thread
    // starts using them.
    std::thread m_thread;
};

} // namespace slideshowtest
