#pragma once

// The UI thread: the one thread that runs views, actions, events and the
// hand-back of workers' results. It is fixed once at start-up (or by a test
// fixture); the platform layer fixes it when it takes over its main loop.

void SetUiThreadToCurrent();
bool IsUiThread();
// For tests that made their own thread the UI thread: none is, from now on.
void ForgetUiThread();

// Aborts with a message when called off the UI thread. For entry points that
// are only ever used from the UI thread; checked in debug and sanitizer
// builds, free in release builds.
void AssertUiThread(const char* where);

#if defined(NDEBUG) && !defined(GLIMMERBOX_CHECK_THREADS)
inline void DebugAssertUiThread(const char*) {}
#else
inline void DebugAssertUiThread(const char* where) {
    AssertUiThread(where);
}
#endif
