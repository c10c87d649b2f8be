#pragma once

#include "framework/core/LQXPath.h"

#include <string>
#include <vector>

// The Prefs.xml format:
//
//     <?xml version="1.0" encoding="UTF-8"?>
//     <Prefs>
//       <Pref key="glimmerBox.qxPhotoSlideshow.interval" value="10" kind="integer" description="..."/>
//     </Prefs>
//
// Each Pref element is one entry; "key" (not empty), "kind" and "value" (may
// be empty) are required, "description" is optional.

// One entry as the file holds it.
struct QXPreferenceFileEntry {
    std::wstring key;
    std::wstring value;
    std::wstring kind;
    std::wstring description;
};

enum class QXPreferenceFileRead {
    Ok,         // parsed; the entries are filled (maybe none)
    Missing,    // nothing at the path
    Unreadable, // something is there but it is not a regular file that parses
};

// Reads the entries of the file at `path` (the elements "/Prefs/Pref" in
// document order) into `entries`, which is replaced. An element without a
// required attribute, or whose text is not valid UTF-8, is left out. With
// `requirePrefsRoot`, a document whose root element is not "Prefs" counts as
// Unreadable. Never follows external entities or the network.
QXPreferenceFileRead ReadPreferenceFile(const LQXPath& path, std::vector<QXPreferenceFileEntry>& entries,
                                        bool requirePrefsRoot);

// The file text of the entries, in their order: libxml2's indented output in
// UTF-8. An entry with a character that XML 1.0 cannot carry (control
// characters other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE, U+FFFF) is left out, so the file always parses again;
// `skipped` counts those. False when the document cannot be made.
bool FormatPreferenceFile(const std::vector<QXPreferenceFileEntry>& entries, std::string& bytes,
                          size_t& skipped);

// The largest file the store writes. libxml2 (without its "huge" option,
// which stays off) refuses to read on past about 10 MB of a document, so a
// larger file would not come back at the next start.
inline constexpr size_t kQXMaxPreferenceFileBytes = 8u << 20;

// At least the bytes that the entry takes in the file FormatPreferenceFile
// makes: its text in UTF-8 with every character that needs an escape
// counted as its escape, and the element's markup.
size_t PreferenceEntryFileSize(const QXPreferenceFileEntry& entry);

// At least the bytes of the file's declaration and root element.
inline constexpr size_t kQXPreferenceFileFrame = 64;

// The two lines of a new, empty user file, each ended by CR LF.
extern const char kQXEmptyPreferenceFile[];
