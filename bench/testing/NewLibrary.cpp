// A small library that import_hooks_bench loads and unloads over and over:
// it imports from GTK and GLib (one of them a function the popup menus
// redirect) and from the loader, as a toolkit module does.
#include <dlfcn.h>
#include <gtk/gtk.h>

extern "C" __attribute__((visibility("default"))) void* NewLibraryEntry(GtkMenu* menu) {
    if (menu)
        gtk_menu_popup_at_pointer(menu, nullptr);
    g_signal_connect(nullptr, "show", nullptr, nullptr);
    return dlsym(RTLD_DEFAULT, "g_free");
}
