/*
 * One flag, set once and never cleared, joins the two calls: EndModalDialogs sets it and answers
 * what is open, and RunModalDialog checks it before starting a loop.
 */
#include "platform/ModalDialogs.h"

#include "framework/core/QXBoundedEnd.h"
#include "platform/UiThread.h"

namespace {

bool g_ended = false; // UI thread only

} // namespace

int RunModalDialog(GtkDialog* dialog, const char* what) {
    platform::AssertUiThread("RunModalDialog");
    if (g_ended)
        return GTK_RESPONSE_DELETE_EVENT;
    QXEndThreadNote note(what);
    return gtk_dialog_run(dialog);
}

void EndModalDialogs() {
    platform::AssertUiThread("EndModalDialogs");
    // Set first, so a response handler below that asks for another dialog is refused.
    g_ended = true;
    GList* windows = gtk_window_list_toplevels();
    // The list holds no references, and a handler may destroy a window further on.
    g_list_foreach(windows, reinterpret_cast<GFunc>(g_object_ref), nullptr);
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (gtk_widget_get_visible(window)) {
            // GTK puts an open menu inside a pop-up toplevel of its own.
            GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
            if (GTK_IS_DIALOG(window) && gtk_window_get_modal(GTK_WINDOW(window)))
                gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
            else if (child && GTK_IS_MENU(child))
                gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
        }
        g_object_unref(window);
    }
    g_list_free(windows);
}

bool ModalDialogsEnded() {
    return g_ended;
}
