#pragma once

#include <gtk/gtk.h>

namespace shelltest {

// Clicks the left button at (x, y) of `window` as a real pointer would
// (through the X server's test extension), so the toolkit finds the window
// under the pointer itself. Hold a platform::testing::ScreenLock meanwhile:
// the window is raised first and the pointer moves. False when the display
// cannot take it.
bool ClickInWindow(GtkWindow* window, int x, int y);

} // namespace shelltest
