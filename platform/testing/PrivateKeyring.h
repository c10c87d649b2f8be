#pragma once

#include "framework/core/testing/TemporaryFolder.h"

#include <string>
#include <sys/types.h>

namespace platform::testing {

// A D-Bus session bus of the test's own, with nothing to start on demand,
// and on it a Secret Service (gnome-keyring-daemon, secrets only) whose
// keyring lives in a temporary folder and is unlocked with a password given
// on its standard input. Neither the user's bus nor the user's keyring is
// ever touched.
//
// The program's session bus is fixed once GLib has looked at it, so a test
// that talks to the keyring runs in a child: the test starts with
//     if (HandedToPrivateKeyring()) return;
// which, in the test process, starts the bus and the keyring, runs the same
// test again in a new process of this program whose DBUS_SESSION_BUS_ADDRESS
// is the private bus, reports its outcome and answers true. In that child it
// answers false, and the test body does its work there.
bool HandedToPrivateKeyring();

// In the child: signals the keyring daemon (SIGSTOP makes it silent,
// SIGCONT brings it back, SIGTERM ends it). False outside such a child.
bool SignalPrivateKeyring(int signal);

// In the child: ends the keyring daemon and waits (up to a minute) until
// its Secret Service is gone from the bus, so what the test asks next meets
// no keyring; a daemon that still answers after a signal would otherwise
// be asked on a loaded machine. False outside such a child, or when the
// service stays.
bool EndPrivateKeyring();

class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // True once the Secret Service owns its name on the bus.
    bool IsServing() const { return m_serving; }
    // Runs the current test in a child on this bus; true when it passed.
    bool RunCurrentTest();

private:
    bool StartBus();
    bool StartService();

    qxtesting::TemporaryFolder m_folder{"glimmerbox-keyring"};
    pid_t m_bus = -1;
    pid_t m_service = -1;
    std::string m_address;
    bool m_serving = false;
};

} // namespace platform::testing
