#pragma once

#include "shell/win/DesktopEntry.h"

#include <gio/gio.h>

#include <string>

// Pinning the program to the desktop's launcher: a desktop entry for it in
// the user's applications folder, which every desktop lists, and where the
// desktop keeps a favourites list a program can reach (GNOME Shell's
// "favorite-apps" setting of the schema "org.gnome.shell"), the entry added
// to that list.

enum class FavouritesResult {
    NoList,       // no such list here (schema or key missing, or settings that are not kept)
    Added,        // appended to the list
    AlreadyThere, // the list held it: left as it was
    Failed,       // the list may not be written
};

// Adds `desktopId` ("<id>.desktop") to the end of GNOME Shell's favourites
// unless it is there. `schemas` and `backend` may be null for the system's
// own (then settings that would only live in memory count as no list).
FavouritesResult AddToDesktopFavourites(const std::string& desktopId, GSettingsSchemaSource* schemas,
                                        GSettingsBackend* backend);

struct PinTarget {
    std::string applicationsFolder; // the user's, made (mode 0700) when missing
    std::string desktopId;          // the entry's file name
    DesktopEntryFields fields;
};

struct PinReport {
    bool written = false;
    std::string entryPath;
    std::string error; // why the entry was not written
    FavouritesResult favourites = FavouritesResult::NoList;
};

// Writes the entry (replacing an older one of the same name, never a file
// elsewhere through a link) and, once it is written, adds it to the
// favourites.
PinReport PinToLauncher(const PinTarget& target, GSettingsSchemaSource* schemas, GSettingsBackend* backend);

// What the user reads about a pin of `productName`: one line for the entry,
// one for the favourites.
std::string DescribePin(const PinReport& report, const std::string& productName);

// The program's pin mode: pins this executable, with the program's icon and
// application id, for the user ($XDG_DATA_HOME/applications) and the system's
// settings, and prints what it did (a failure on standard error). True when
// the entry was written.
bool PinApplicationToTaskbar();
