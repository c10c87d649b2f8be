#include "platform/UiThread.h"

#include "framework/core/QXUiThread.h"
#include "platform/CoreScreenQueries.h"

// One UI thread for the whole program: the core keeps it.
namespace platform {

void SetUiThreadToCurrent() {
    ::SetUiThreadToCurrent();
    // The thread that runs the main loop answers the core's screen questions.
    InstallCoreScreenQueries();
}

bool IsUiThread() {
    return ::IsUiThread();
}

void AssertUiThread(const char* where) {
    ::AssertUiThread(where);
}

} // namespace platform
