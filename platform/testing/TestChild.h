#pragma once

#include <gio/gio.h>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace platform::testing {

// A launcher for a helper process a test starts (a bus, an X server): the
// helper is sent SIGTERM when the thread that started it ends, so a test
// that aborts does not leave it running, holding the test's standard output
// and error open (ctest would wait for them until its time-out). Start
// helpers on the test's own thread. The caller unrefs the launcher.
inline GSubprocessLauncher* NewTestChildLauncher(GSubprocessFlags flags) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(flags);
    g_subprocess_launcher_set_child_setup(
        launcher,
        [](gpointer parent) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parent)))
                raise(SIGTERM); // the test ended before the helper began
        },
        GINT_TO_POINTER(getpid()), nullptr);
    return launcher;
}

} // namespace platform::testing
