#include "platform/WidgetOrigin.h"

namespace platform {

bool WidgetScreenOrigin(GtkWidget* widget, int& x, int& y) {
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !gtk_widget_get_mapped(widget))
        return false;
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    // A widget without a window of its own draws in its parent's, at its
    // allocation.
    if (!gtk_widget_get_has_window(widget)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        originX += allocation.x;
        originY += allocation.y;
    }
    x = originX;
    y = originY;
    return true;
}

} // namespace platform
