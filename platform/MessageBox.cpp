#include "platform/MessageBox.h"

#include "platform/ActiveWindow.h"
#include "platform/ModalDialogs.h"

void ShowErrorMessage(const std::string& text, const std::string& title) {
    GtkWidget* dialog = gtk_message_dialog_new(GetActiveWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    if (!title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    (void)RunModalDialog(GTK_DIALOG(dialog), "a message box");
    gtk_widget_destroy(dialog);
}
