#pragma once

// The UI thread is the thread that runs the GLib main loop of the default
// main context. It is fixed once at start-up (or by a test fixture).
namespace platform {

void SetUiThreadToCurrent();
bool IsUiThread();

// Aborts with a message when called off the UI thread. For objects that are
// only ever touched from the UI thread.
void AssertUiThread(const char* where);

} // namespace platform
