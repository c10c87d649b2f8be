#pragma once

#include <gtk/gtk.h>

// A modal dialog runs a main loop of its own on the UI thread until the
// user answers it; an end of the program asked for meanwhile (a signal)
// could not get past it. So the program's dialogs run through
// RunModalDialog, and its end answers them (EndModalDialogs).

// Runs `dialog` until it is answered (gtk_dialog_run) and gives the
// answer; while it runs, an end cut short names `what` (a literal: "the
// folder chooser"). Once the program ends, GTK_RESPONSE_DELETE_EVENT at
// once, without showing it. UI thread.
int RunModalDialog(GtkDialog* dialog, const char* what);

// The program ends: every dialog that runs is answered as if the user had
// closed it (GTK_RESPONSE_DELETE_EVENT), every pop-up menu open is
// cancelled, and no dialog runs from now on. Each returns to its caller,
// which goes on as after a cancel. UI thread.
void EndModalDialogs();

// Whether EndModalDialogs was called. UI thread.
bool ModalDialogsEnded();
