#include "platform/FolderChooser.h"

#include "platform/ActiveWindow.h"

#include <gtk/gtk.h>

#include <sys/stat.h>

namespace {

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
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, GetActiveWindow(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, FALSE);
    if (IsFolder(startFolder.c_str()))
        gtk_file_chooser_set_current_folder(chooser, startFolder.c_str());
    bool ok = false;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* path = gtk_file_chooser_get_filename(chooser);
        if (path) {
            chosen = path;
            ok = true;
        }
        g_free(path);
    }
    g_object_unref(dialog);
    return ok;
}

std::string GetPicturesFolder() {
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    return pictures ? pictures : g_get_home_dir();
}
