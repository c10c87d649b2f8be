#pragma once

#include "shell/win/PopupMenuPlacement.h"

#include <gtk/gtk.h>

// Pops `menu` up as placed (the placement's rectangle in screen
// coordinates, anchored in `window`, the root window when null) and runs a
// nested main loop until the menu has closed. The answer is the command
// identifier (PopupMenuCommandOf) of the item chosen; 0 when the menu was
// cancelled or could not be shown (no grab of the pointer and keyboard).
//
// The toolkit closes the menu ("deactivate") before it activates the item
// chosen, both in one go: the loop ends from an idle after the close, when
// the choice, if any, has been made; a menu the program's end closes
// (EndModalDialogs) ends its loop at once, with 0. UI thread only.
int TrackPopupMenu(GtkMenu* menu, GdkWindow* window, const PopupMenuPlacement& placement);
