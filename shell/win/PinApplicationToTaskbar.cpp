/*
 * Writes a desktop entry for the running program into the user's applications folder and then
 * tries to add its id to the desktop's favourites. PinApplicationToTaskbar collects the fields,
 * PinToLauncher writes the file and goes on to the favourites only when that worked, and
 * DescribePin turns the report into the message printed. The written entry alone decides success;
 * what became of the favourites changes only the wording. Schemas and backend are parameters, with
 * null for the system's own. The macro has to stand before the include of gsettingsbackend.h,
 * which refuses to compile without it.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include "shell/win/PinApplicationToTaskbar.h"

#include "framework/core/LQXPath.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "shell/win/GlimmerboxApplicationId.h"

#include <gio/gsettingsbackend.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kShellSchema = "org.gnome.shell";
constexpr const char* kFavouritesKey = "favorite-apps";

// Settings that die with this process keep nothing for the desktop.
bool KeepsNothing(GSettingsBackend* backend) {
    // Compared by name, because GIO offers public constructors for these two backends but no
    // public types.
    const std::string_view type = G_OBJECT_TYPE_NAME(backend);
    return type == "GMemorySettingsBackend" || type == "GNullSettingsBackend";
}

// Follows the link that Linux keeps to the running program's file; empty when it cannot be read.
std::string ExecutablePath() {
    gchar* target = g_file_read_link("/proc/self/exe", nullptr);
    std::string path = target ? target : "";
    g_free(target);
    return path;
}

} // namespace

FavouritesResult AddToDesktopFavourites(const std::string& desktopId, GSettingsSchemaSource* schemas,
                                        GSettingsBackend* backend) {
    GSettingsSchemaSource* source = schemas ? schemas : g_settings_schema_source_get_default();
    // Looked up by hand because GSettings ends the process when asked for a schema that is not
    // installed. TRUE searches the parent sources too.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kShellSchema, TRUE) : nullptr;
    if (!schema)
        return FavouritesResult::NoList;
    // The key is checked in the same spirit: fetching a missing one, or reading a string list from
    // a key of another type, is a programming error to GLib, not a result one can test.
    bool usable = g_settings_schema_has_key(schema, kFavouritesKey);
    if (usable) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, kFavouritesKey);
        usable = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_STRING_ARRAY);
        g_settings_schema_key_unref(key);
    }
    // Only the default backend is examined. One handed in by the caller is used as it is, even if
    // it lives in memory.
    if (usable && !backend) {
        GSettingsBackend* system = g_settings_backend_get_default();
        usable = !KeepsNothing(system);
        g_object_unref(system);
    }
    if (!usable) {
        g_settings_schema_unref(schema);
        return FavouritesResult::NoList;
    }
    // The settings object holds its own reference to the schema, so ours can go at once.
    GSettings* settings = g_settings_new_full(schema, backend, nullptr);
    g_settings_schema_unref(schema);
    gchar** favourites = g_settings_get_strv(settings, kFavouritesKey);
    FavouritesResult result = FavouritesResult::AlreadyThere;
    // An id in the list already is left where it is and nothing is written, so pinning twice adds
    // no second entry.
    if (!g_strv_contains(favourites, desktopId.c_str())) {
        GStrvBuilder* builder = g_strv_builder_new();
        // The builder copies the strings, so the old and the new list are freed separately. With a
        // and b in the list, the new one is a, b and the id: the order is kept and the program
        // comes last.
        g_strv_builder_addv(builder, const_cast<const char**>(favourites));
        g_strv_builder_add(builder, desktopId.c_str());
        gchar** longer = g_strv_builder_end(builder);
        g_strv_builder_unref(builder);
        // A locked key gives Failed without an attempt to write.
        result = g_settings_is_writable(settings, kFavouritesKey) &&
                         g_settings_set_strv(settings, kFavouritesKey, longer)
                     ? FavouritesResult::Added
                     : FavouritesResult::Failed;
        g_strfreev(longer);
        g_settings_sync(); // the process ends soon: the write must reach the store first
    }
    g_strfreev(favourites);
    g_object_unref(settings);
    return result;
}

PinReport PinToLauncher(const PinTarget& target, GSettingsSchemaSource* schemas, GSettingsBackend* backend) {
    PinReport report;
    // The id becomes a file name below. With a slash, as in "../x.desktop", it would lead out of
    // the folder.
    if (target.applicationsFolder.empty() || target.desktopId.empty() ||
        target.desktopId.find('/') != std::string::npos) {
        report.error = "no applications folder to write to";
        return report;
    }
    // Set before the steps that can fail, so that DescribePin can name the file in its message.
    report.entryPath = target.applicationsFolder + "/" + target.desktopId;
    // Made before the folder is, so that fields that cannot be written leave nothing on the disk.
    const std::optional<std::string> entry = MakeDesktopEntry(target.fields);
    if (!entry) {
        report.error = "the program's path or name cannot be written into a desktop entry";
        return report;
    }
    // An existing folder counts as success. errno is read right after the failure, before another
    // call can change it.
    if (g_mkdir_with_parents(target.applicationsFolder.c_str(), 0700) != 0) {
        report.error = std::strerror(errno);
        return report;
    }
    // Written beside the entry and renamed over it: a link in its place is
    // replaced, never followed.
    GError* error = nullptr;
    // With this flag a reader finds either the old entry or the whole new one, never a part.
    if (!g_file_set_contents_full(report.entryPath.c_str(), entry->data(), static_cast<gssize>(entry->size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
        report.error = error ? error->message : "not written";
        g_clear_error(&error);
        return report;
    }
    // From here on the pin counts as done, whatever the favourites say.
    report.written = true;
    report.favourites = AddToDesktopFavourites(target.desktopId, schemas, backend);
    return report;
}

std::string DescribePin(const PinReport& report, const std::string& productName) {
    // Without an entry the favourites were never tried, so only the error is told.
    if (!report.written)
        return productName + " could not be added to your applications (" + report.entryPath +
               "): " + report.error + "\n";
    std::string text = productName + " is among your applications now: " + report.entryPath + "\n";
    switch (report.favourites) {
    case FavouritesResult::Added:
        text += "It is pinned to the favourites in the dash too.\n";
        break;
    case FavouritesResult::AlreadyThere:
        text += "It was pinned to the favourites in the dash already.\n";
        break;
    case FavouritesResult::Failed:
        text += "Your favourites in the dash may not be changed: pin it there yourself.\n";
        break;
    case FavouritesResult::NoList:
        text += "Your desktop keeps no favourites that " + productName +
                " can reach: pin it from your applications menu.\n";
        break;
    }
    return text;
}

bool PinApplicationToTaskbar() {
    std::wstring product;
    GetProductName(product);
    PinTarget target;
    target.applicationsFolder = std::string(g_get_user_data_dir()) + "/applications";
    target.desktopId = std::string(kGlimmerboxApplicationId) + ".desktop";
    target.fields.name = ToUTF8(product);
    target.fields.program = ExecutablePath();
    target.fields.windowClass = kGlimmerboxApplicationId;
    // The icon file of the resource folder works wherever the program lies;
    // without it the icon theme's icon of the installed program.
    target.fields.icon = kGlimmerboxApplicationId;
    LQXPath resources;
    QXWinMFCDirectoryService directories;
    if (directories.GetResourceDirectory(resources) == QXResult::Ok) {
        const std::string icon = resources.GetPath().native() + "/icons/hicolor/scalable/apps/" +
                                 kGlimmerboxApplicationId + ".svg";
        if (g_file_test(icon.c_str(), G_FILE_TEST_IS_REGULAR))
            target.fields.icon = icon;
    }
    // A trial run for the icon's path: if the entry cannot be made, the name is used again. If the
    // program's path or name was the cause, PinToLauncher fails on it too and reports it.
    if (!MakeDesktopEntry(target.fields))
        target.fields.icon = kGlimmerboxApplicationId; // a path an entry cannot hold
    const PinReport report = PinToLauncher(target, nullptr, nullptr);
    // Success goes to the standard output and failure to the error stream, in step with the
    // returned value.
    std::fputs(DescribePin(report, target.fields.name).c_str(), report.written ? stdout : stderr);
    return report.written;
}
