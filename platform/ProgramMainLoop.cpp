#include "platform/ProgramMainLoop.h"

#include "framework/core/QXBoundedEnd.h"
#include "platform/UiThread.h"

namespace platform {

namespace {

// The poll function the loop's context had: the one that waits. UI thread
// only, like the loop.
GPollFunc g_wait = nullptr;

// Every wait of the loop's context goes through here, also those of loops
// run from one of its steps: those run within a dispatch, the loop's own
// outside any.
gint WaitNoted(GPollFD* fds, guint count, gint timeout) {
    if (g_main_depth() > 0)
        return g_wait(fds, count, timeout);
    QXEndThreadMainLoopWait noted;
    return g_wait(fds, count, timeout);
}

} // namespace

void RunProgramMainLoop(GMainLoop* loop) {
    AssertUiThread("RunProgramMainLoop");
    GMainContext* context = g_main_loop_get_context(loop);
    g_wait = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, WaitNoted);
    g_main_loop_run(loop);
    g_main_context_set_poll_func(context, g_wait);
    g_wait = nullptr;
}

} // namespace platform
