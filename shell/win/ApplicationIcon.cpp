/*
 * Loads an application's PNG icons from a hicolor folder tree and gives them to GTK as the default
 * icon for windows. Both public functions walk the same size table and use the same loader, so
 * they apply the same checks to each file. A size that fails is skipped and the rest still count.
 */
#include "shell/win/ApplicationIcon.h"

#include <gtk/gtk.h>

#include <filesystem>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::filesystem::path IconFile(const LQXPath& resourceFolder, const std::string& applicationId, int size) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return resourceFolder.GetPath() / "icons" / "hicolor" / folder / "apps" / (applicationId + ".png");
}

// The icon at `size`, or null when its file is missing, unreadable or not
// square at that size.
GdkPixbuf* LoadIcon(const LQXPath& resourceFolder, const std::string& applicationId, int size) {
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(IconFile(resourceFolder, applicationId, size).c_str(), &error);
    if (!icon) {
        g_clear_error(&error);
        return nullptr;
    }
    // The folder name alone is not trusted: a 64x64 picture stored under 48x48 is refused here,
    // and its reference dropped since the caller gets only null.
    if (gdk_pixbuf_get_width(icon) != size || gdk_pixbuf_get_height(icon) != size) {
        g_object_unref(icon);
        return nullptr;
    }
    return icon;
}

} // namespace

std::vector<int> LoadableApplicationIconSizes(const LQXPath& resourceFolder,
                                              const std::string& applicationId) {
    std::vector<int> sizes;
    // The table is in ascending order, which makes the result ascending too.
    for (int size : kIconSizes) {
        if (GdkPixbuf* icon = LoadIcon(resourceFolder, applicationId, size)) {
            sizes.push_back(size);
            g_object_unref(icon);
        }
    }
    return sizes;
}

bool SetDefaultWindowIcon(const LQXPath& resourceFolder, const std::string& applicationId) {
    GList* icons = nullptr;
    for (int size : kIconSizes) {
        if (GdkPixbuf* icon = LoadIcon(resourceFolder, applicationId, size))
            icons = g_list_append(icons, icon);
    }
    if (!icons)
        return false;
    gtk_window_set_default_icon_list(icons); // takes its own references
    // Frees the list nodes and drops the one reference each load returned.
    g_list_free_full(icons, g_object_unref);
    return true;
}
