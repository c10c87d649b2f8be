#pragma once

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/testing/TestChild.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform::testing {

// A D-Bus bus of the test's own (a dbus-daemon with no service folders, so
// nothing is started on demand), reached only through explicit connections:
// never the user's session bus or the system bus. It ends with the test's
// thread, also when the test aborts.
class PrivateDBus {
public:
    PrivateDBus() {
        const auto config = m_folder.Path() / "bus.conf";
        std::filesystem::create_directories(m_folder.Path() / "bus");
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << (m_folder.Path() / "bus").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
               "</policy></busconfig>\n";
        GError* error = nullptr;
        const std::string configArgument = "--config-file=" + config.string();
        GSubprocessLauncher* launcher = NewTestChildLauncher(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
        m_daemon = g_subprocess_launcher_spawn(launcher, &error, "dbus-daemon", configArgument.c_str(),
                                               "--nofork", "--print-address=1", nullptr);
        g_object_unref(launcher);
        if (!m_daemon) {
            ADD_FAILURE() << "dbus-daemon: " << (error ? error->message : "?");
            if (error)
                g_error_free(error);
            return;
        }
        GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_daemon));
        gsize length = 0;
        char* line = g_data_input_stream_read_line(lines, &length, nullptr, nullptr);
        if (line)
            m_address = line;
        g_free(line);
        g_object_unref(lines);
        EXPECT_FALSE(m_address.empty()) << "dbus-daemon gave no address";
    }
    ~PrivateDBus() {
        if (m_daemon) {
            g_subprocess_force_exit(m_daemon);
            (void)g_subprocess_wait(m_daemon, nullptr, nullptr); // it ends on the signal
            g_object_unref(m_daemon);
        }
    }
    PrivateDBus(const PrivateDBus&) = delete;
    PrivateDBus& operator=(const PrivateDBus&) = delete;

    const std::string& Address() const { return m_address; }
    // A new connection to this bus (null after a failure, reported); the
    // caller unrefs it.
    GDBusConnection* Connect() const {
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (error) {
            ADD_FAILURE() << "connect: " << error->message;
            g_error_free(error);
        }
        return bus;
    }
    // Makes `connection` the owner of `name`; false when refused.
    static bool Own(GDBusConnection* connection, const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (!reply)
            return false;
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        return answer == 1;
    }

private:
    qxtesting::TemporaryFolder m_folder{"glimmerbox-bus"};
    GSubprocess* m_daemon = nullptr;
    std::string m_address;
};

} // namespace platform::testing
