// The glimmerbox program: the process-wide objects are built first, then the
// application object runs: it opens the main window, runs the application's
// lifecycle around the GLib main loop and exits 0 when the window is closed
// or the process is asked to terminate.

#include "framework/core/QXEndSignalWaiter.h"
#include "framework/core/QXLifecycleTrace.h"
#include "platform/ImportHooks.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/QXProcessWideObjects.h"

namespace {

// Built before every other static object of the program, and so torn down
// after all of them. SIGTERM and SIGINT are blocked before that, before any
// thread is made (GLib's, the web engine's, GTK's, the program's workers):
// every thread has them blocked, and the end's own thread takes them
// (EndSignals.h).
struct ProcessWideObjectsAtStart {
    ProcessWideObjectsAtStart() {
        BlockEndSignals();
        BuildProcessWideObjects();
    }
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
