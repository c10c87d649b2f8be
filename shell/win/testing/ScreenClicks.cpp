#include "shell/win/testing/ScreenClicks.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace shelltest {

bool ClickInWindow(GtkWindow* window, int x, int y) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    GdkDisplay* display = gdk_display_get_default();
    if (!native || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(xdisplay, &event, &error, &major, &minor))
        return false;
    gdk_window_raise(native);
    int originX = 0, originY = 0;
    gdk_window_get_origin(native, &originX, &originY);
    XTestFakeMotionEvent(xdisplay, -1, originX + x, originY + y, CurrentTime);
    XTestFakeButtonEvent(xdisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(xdisplay, 1, False, CurrentTime);
    XFlush(xdisplay);
    return true;
}

} // namespace shelltest
