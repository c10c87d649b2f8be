#pragma once

#include <gtk/gtk.h>

namespace platform {

// The screen position of the widget's top-left corner in device pixels.
// False, with x and y untouched, while the widget is not mapped.
bool WidgetScreenOrigin(GtkWidget* widget, int& x, int& y);

} // namespace platform
