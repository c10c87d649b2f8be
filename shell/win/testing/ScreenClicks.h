#pragma once

#include <gtk/gtk.h>

namespace shelltest {

// These move the real pointer: a test that uses them is one of its folder's
// POINTER_TESTS and holds a platform::testing::ParkedPointer for its run
// (see platform/testing/PointerTesting.h).

// Clicks the left button at (x, y) of `window` as a real pointer would
// (through the X server's test extension), so the toolkit finds the window
// under the pointer itself. Hold a platform::testing::ScreenLock meanwhile:
// the window is raised first and the pointer moves. False when the display
// cannot take it.
bool ClickInWindow(GtkWindow* window, int x, int y);

// Presses the left button at (x, y) of `window`, moves the pointer by
// (dx, dy) in a few steps and lets go, as a real pointer would, running the
// main loop until the toolkit has taken the press (a grab, as a drag of the
// window starts one) and each step. Hold a ScreenLock meanwhile. False when
// the display cannot take it or nothing took the press (a test failure
// then).
bool DragInWindow(GtkWindow* window, int x, int y, int dx, int dy);

// Moves the pointer to (x, y) of `window` as a real pointer would and waits
// until the display has taken it. Hold a ScreenLock meanwhile. False when the
// display cannot take it.
bool MovePointerInWindow(GtkWindow* window, int x, int y);

// Holds `button` down at (x, y) of `window` as a real pointer would, until
// the object ends (a press that opens a menu leaves it open). Hold a
// ScreenLock meanwhile. Pressed() is false when the display cannot take it.
class ButtonHeldInWindow {
public:
    ButtonHeldInWindow(GtkWindow* window, int x, int y, unsigned button);
    ~ButtonHeldInWindow();
    ButtonHeldInWindow(const ButtonHeldInWindow&) = delete;
    ButtonHeldInWindow& operator=(const ButtonHeldInWindow&) = delete;

    bool Pressed() const { return m_display != nullptr; }

private:
    void* m_display = nullptr;
    unsigned m_button;
};

} // namespace shelltest
