#include "platform/MessageBox.h"

#include "platform/ActiveWindow.h"

void ShowErrorMessage(const std::string& text) {
    GtkWidget* dialog = gtk_message_dialog_new(GetActiveWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}
