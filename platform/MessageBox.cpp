#include "platform/MessageBox.h"

#include "platform/ActiveWindow.h"
#include "platform/ModalDialogs.h"

void ShowErrorMessage(const std::string& text, const std::string& title) {
    GtkWidget* dialog = gtk_message_dialog_new(GetActiveWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    // GTK's message dialogs show no icon of their own since 3.12: the
    // desktop's error icon goes beside the text, where the dialog keeps a
    // place for one. Giving the image makes the type "other"; it is set back.
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_widget_show(icon);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_set(dialog, "message-type", GTK_MESSAGE_ERROR, nullptr);
    if (!title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    (void)RunModalDialog(GTK_DIALOG(dialog), "a message box");
    gtk_widget_destroy(dialog);
}
