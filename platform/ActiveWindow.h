#pragma once

#include <gtk/gtk.h>

// The toplevel window that has the focus, for dialogs to open over; null
// when none has it.
GtkWindow* GetActiveWindow();
