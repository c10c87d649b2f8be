#pragma once

#include <glib.h>

namespace platform {

// Runs `loop`, the program's main loop, until it is quit. While it waits
// for its sources (its own wait, not that of a loop one of its steps runs:
// a dialog's, a script's wait for its page's answer, or a loop of another
// context), the thread is noted as waiting in the program's main loop, so
// that an end cut short says which loop it waited in (QXBoundedEnd.h). On
// the UI thread, which does the end.
void RunProgramMainLoop(GMainLoop* loop);

} // namespace platform
