#pragma once

#include <optional>
#include <string>

// A desktop entry (the freedesktop.org Desktop Entry format) that starts a
// program: what desktops list among their applications and pin to their
// launchers.
struct DesktopEntryFields {
    std::string name;        // shown under the icon
    std::string program;     // the executable's absolute path
    std::string icon;        // an icon name of the icon theme, or an icon file's absolute path
    std::string windowClass; // the class (WM_CLASS) of the program's windows
};

// The entry's text, or nothing when a field cannot go into one: empty, not
// UTF-8, a control character other than tab, line feed and carriage return
// in it, or a program path that is not absolute.
std::optional<std::string> MakeDesktopEntry(const DesktopEntryFields& fields);

// One argument of an Exec line, as the program will receive it: in double
// quotes when it holds a reserved character (inside them '"', '`', '$' and
// '\' take a backslash), '%' written "%%", and then escaped as every string
// value is (see EscapeDesktopEntryValue).
std::string QuoteExecArgument(const std::string& argument);

// A value of type string: backslash, line feed, tab and carriage return as
// "\\", "\n", "\t" and "\r", and a leading space as "\s".
std::string EscapeDesktopEntryValue(const std::string& value);
