/*
 * Drives the real pointer through the X server's XTest extension, over GDK's own display
 * connection. Each entry point first goes through PointAt, which raises the window, moves the
 * pointer and yields null when the input cannot be sent; nothing is pressed then. Presses and
 * releases carry no position, so they land wherever that motion left the pointer.
 */
#include "shell/win/testing/ScreenClicks.h"

#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/PointerTesting.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <chrono>

namespace shelltest {

namespace {

// The X display of `window` with the test extension, the window raised and
// the pointer at (x, y) of it; null when the display cannot take it. `origin`
// is the window's place on the screen.
Display* PointAt(GtkWindow* window, int x, int y, GdkPoint& origin) {
    platform::testing::ExpectPointerLock();
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    GdkDisplay* display = gdk_display_get_default();
    if (!native || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(xdisplay, &event, &error, &major, &minor))
        return nullptr;
    gdk_window_raise(native);
    // XTest takes screen coordinates, so the window's origin is added: with the origin at (100,
    // 50), the point (10, 5) becomes (110, 55).
    gdk_window_get_origin(native, &origin.x, &origin.y);
    XTestFakeMotionEvent(xdisplay, -1, origin.x + x, origin.y + y, CurrentTime);
    return xdisplay;
}

} // namespace

bool MovePointerInWindow(GtkWindow* window, int x, int y) {
    GdkPoint origin{};
    Display* xdisplay = PointAt(window, x, y, origin);
    if (!xdisplay)
        return false;
    XSync(xdisplay, False);
    return true;
}

bool DragInWindow(GtkWindow* window, int x, int y, int dx, int dy) {
    GdkPoint origin{};
    Display* xdisplay = PointAt(window, x, y, origin);
    if (!xdisplay)
        return false;
    XTestFakeButtonEvent(xdisplay, 1, True, CurrentTime);
    XFlush(xdisplay);
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // The motion steps depend on this grab; without one in 30 seconds the loop below is skipped
    // and the result is false.
    const bool grabbed = platform::testing::RunUntil(
        [&] { return gdk_display_device_is_grabbed(display, pointer); }, std::chrono::seconds(30));
    const int steps = 4;
    for (int i = 1; grabbed && i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: dx = 10
        // gives 2, 5, 7, 10, while dx / steps * i would end at 8.
        XTestFakeMotionEvent(xdisplay, -1, origin.x + x + dx * i / steps, origin.y + y + dy * i / steps,
                             CurrentTime);
        XSync(xdisplay, False);
        platform::testing::RunUntilIdle();
    }
    // Sent even when no grab came, so the button does not stay down after a failed drag.
    XTestFakeButtonEvent(xdisplay, 1, False, CurrentTime);
    XSync(xdisplay, False);
    platform::testing::RunUntilIdle();
    return grabbed;
}

bool ClickInWindow(GtkWindow* window, int x, int y) {
    GdkPoint origin{};
    Display* xdisplay = PointAt(window, x, y, origin);
    if (!xdisplay)
        return false;
    XTestFakeButtonEvent(xdisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(xdisplay, 1, False, CurrentTime);
    // Only sends the requests; the caller must run the main loop for the toolkit to handle the
    // click.
    XFlush(xdisplay);
    return true;
}

ButtonHeldInWindow::ButtonHeldInWindow(GtkWindow* window, int x, int y, unsigned button) : m_button(button) {
    GdkPoint origin{};
    Display* xdisplay = PointAt(window, x, y, origin);
    if (!xdisplay)
        return;
    XTestFakeButtonEvent(xdisplay, button, True, CurrentTime);
    XFlush(xdisplay);
    // Set only once the press is sent, so the destructor releases only a button that was pressed.
    m_display = xdisplay;
}

ButtonHeldInWindow::~ButtonHeldInWindow() {
    if (!m_display)
        return;
    auto* xdisplay = static_cast<Display*>(m_display);
    XTestFakeButtonEvent(xdisplay, m_button, False, CurrentTime);
    XSync(xdisplay, False);
    platform::testing::RunUntilIdle();
}

} // namespace shelltest
