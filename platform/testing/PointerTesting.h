#pragma once

namespace platform::testing {

// Tests share one X server, and with it one pointer. A test that moves the
// real pointer, or whose result depends on what the pointer hovers, runs
// alone among such tests: ctest holds the resource lock "xpointer" for it
// (the POINTER_TESTS of its folder's glimmerbox_module) and says so in
// GLIMMERBOX_POINTER_LOCK. Between those tests the pointer rests in the
// middle of the screen, where a fresh X server puts it, so no other test
// finds it over a window of its own.

// Fails the test when ctest runs it without the "xpointer" lock (run by
// hand, outside ctest, any test may move the pointer).
void ExpectPointerLock();

// Moves the pointer to its resting place and waits until the display has
// taken it. Expects the lock. False when the display cannot take it.
bool ParkPointer();

// Parks the pointer when made and again when it goes: a test that holds one
// for its whole run starts from a known place and leaves the pointer where
// the next test expects it.
class ParkedPointer {
public:
    ParkedPointer();
    ~ParkedPointer();
    ParkedPointer(const ParkedPointer&) = delete;
    ParkedPointer& operator=(const ParkedPointer&) = delete;
};

} // namespace platform::testing
