#include "platform/FolderChooser.h"

#include "platform/ActiveWindow.h"
#include "platform/ModalDialogs.h"

#include <gtk/gtk.h>

#include <sys/stat.h>

namespace {

// The select button's response: any positive number, which GTK leaves to the
// application (its own accepting responses are negative).
constexpr int kSelectResponse = 1;

bool IsFolder(const char* path) {
    struct stat info {};
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

GtkWindow* GetActiveWindow() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* item = windows; item; item = item->next)
        if (gtk_window_is_active(GTK_WINDOW(item->data)))
            active = GTK_WINDOW(item->data);
    g_list_free(windows);
    return active;
}

bool ChooseFolderPath(const std::string& startFolder, std::string& chosen) {
    // GTK's chooser, asked to accept a typed name that does not exist in its
    // folder mode, makes that folder before it answers, whatever its
    // create-folders setting says. Its select button therefore answers with
    // a response of our own, which GTK does not take for accepting: the
    // chooser only reports the path, and the caller checks it.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        nullptr, GetActiveWindow(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, g_dgettext("gtk30", "_Cancel"),
        GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Select"), kSelectResponse, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kSelectResponse);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, FALSE);
    if (IsFolder(startFolder.c_str()))
        gtk_file_chooser_set_current_folder(chooser, startFolder.c_str());
    bool ok = false;
    if (RunModalDialog(GTK_DIALOG(dialog), "the folder chooser") == kSelectResponse) {
        char* path = gtk_file_chooser_get_filename(chooser);
        if (path) {
            chosen = path;
            ok = true;
        }
        g_free(path);
    }
    gtk_widget_destroy(dialog);
    return ok;
}

std::string GetPicturesFolder() {
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    return pictures ? pictures : g_get_home_dir();
}
