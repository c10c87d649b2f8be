#pragma once

#include "framework/core/LQXPath.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The settings of one theme folder as its "theme.xml" files give them:
//
//     <Themes>
//       <Item key="frame.size" value="4dip"/>
//       <Item key="frame.border.color" r="0" g="188" b="212"/>
//     </Themes>
//
// Each "Item" child of the root "Themes" that has a "key" attribute defines
// the setting of that key (compared exactly); other children, and items
// without a key, are ignored. The first definition of a key wins, also
// across the files of one folder. A value is read from the item's
// attributes only when it is asked for, as the kind asked for.

// One item: its attributes by name.
struct QXThemeItem {
    std::map<std::wstring, std::wstring, std::less<>> attributes;
};

using QXThemeSettings = std::map<std::wstring, QXThemeItem, std::less<>>;

struct QXThemeColor {
    std::uint8_t opacity = 255;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Reads one "theme.xml" (UTF-8 unless its declaration says otherwise) and
// adds its items to `settings`, keeping keys that are there already. False,
// adding nothing, when the file cannot be read, is not well-formed XML or
// its root is not "Themes".
bool LoadThemeXml(const LQXPath& path, QXThemeSettings& settings);

// Walks the folder and its sub-folders, each folder's entries in the byte
// order of their names and every folder's contents right after its own
// name, and reads every file named exactly "theme.xml" into `settings`. A
// file that cannot be read empties the settings (also of the files read
// before it) and the walk goes on. Symbolic links to folders are not
// followed; an entry that cannot be listed is skipped. False only when the
// folder does not exist.
bool LoadThemeFolder(const LQXPath& folder, QXThemeSettings& settings);

// The value readers. Each gives false, leaving `out` untouched, when the
// item holds no value of that kind.

// "value" is 1 or "true" (true), 0 or "false" (false), blanks around it
// allowed.
bool ReadThemeBoolean(const QXThemeItem& item, bool& out);
// "value" as it stands.
bool ReadThemeString(const QXThemeItem& item, std::wstring& out);
// "value" is a decimal integer with optional sign (blanks around allowed),
// within 32 bits; or, when it has at least four characters and ends in
// "dip", the integer before "dip" is a length in device-independent pixels,
// and `out` is that length at `dpi` (n x dpi / 96 in single precision, to the
// nearest integer, halves away from zero). `dpi` is asked only for such a
// value.
bool ReadThemeInteger(const QXThemeItem& item, const std::function<float()>& dpi, int& out);
// "r", "g", "b" and the optional "a" (opacity, 255 when absent), each a
// decimal number from 0 to 255 (blanks around allowed). A missing or bad "r",
// "g" or "b", or a bad "a", means there is no colour.
bool ReadThemeColor(const QXThemeItem& item, QXThemeColor& out);
