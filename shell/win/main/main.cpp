// The glimmerbox program: the process-wide objects are built first, then the
// application object runs: it opens the main window, runs the application's
// lifecycle around the GLib main loop and exits 0 when the window is closed
// or the process is asked to terminate.

#include "framework/core/QXEndSignalWaiter.h"
#include "framework/core/QXLifecycleTrace.h"
#include "platform/ImportHooks.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/QXProcessWideObjects.h"

#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The end signals (SIGTERM, SIGINT, SIGHUP) are blocked before anything of
// the program or of its libraries runs: an entry of the executable's
// .preinit_array, which the dynamic loader calls once every library is
// loaded and bound, before the first library's initialiser. No thread
// exists yet, so every thread made from then on (GLib's, the web engine's,
// GTK's, the program's workers) has them blocked, and one that comes while
// the libraries start stays pending until the end's own thread takes it
// (EndSignals.h). The mask is set by the system call itself: this runs
// before the sanitizers' set-up is guaranteed, which would take the C
// library's signal-set calls over.
void BlockEndSignalsFirst(int, char**, char**) {
    unsigned long mask = 0; // the kernel's signal set
    for (int signal : kQXEndSignals)
        mask |= 1UL << (signal - 1);
    syscall(SYS_rt_sigprocmask, SIG_BLOCK, &mask, nullptr, sizeof mask);
}
__attribute__((section(".preinit_array"),
               used)) void (*const g_blockEndSignalsFirst)(int, char**, char**) = BlockEndSignalsFirst;

// Built before every other static object of the program, and so torn down
// after all of them.
struct ProcessWideObjectsAtStart {
    ProcessWideObjectsAtStart() { BuildProcessWideObjects(); }
};
__attribute__((init_priority(101))) ProcessWideObjectsAtStart g_processWideObjects;

} // namespace

int main(int argc, char** argv) {
#ifdef GLIMMERBOX_WITHOUT_IMPORT_HOOKS
    // Only in the copy that startup_bench starts beside the program, to
    // measure what the hooks cost the start-up.
    platform::ImportHookEngine::LeaveEverythingUnhooked();
#endif
    TraceLifecycle("main");
    const int status = GetGlimmerboxApp().Run(argc, argv);
    TraceLifecycle("main ends");
    return status;
}
