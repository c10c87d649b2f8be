#pragma once

#include <string>

// Handing targets to the desktop: web addresses to the browser, folders to
// the file manager.

// What ShellOpen does with a target.
enum class QXShellOpenKind {
    WebUrl,          // http or https: opened as it stands
    Folder,          // an existing folder: opened in the file manager
    ContainingFolder // a file: the folder that holds it is opened
};

// Decides what ShellOpen does: a target whose scheme (the text before the
// first ':') is exactly "http" or "https" is a web URL; a "file:" URL of this
// host or an absolute path names a folder or an existing file. Sets `uri` to
// what is handed to the desktop. False for anything else (other schemes, "HTTP"
// in capitals, relative or missing paths), which is not opened.
bool ResolveShellOpenTarget(const std::wstring& target, QXShellOpenKind& kind, std::string& uri);
// Opens a web URL in the default browser, a folder in the file manager, or
// the folder holding a file; never through a shell. False when the target is
// refused (above) or no handler could be started.
bool ShellOpen(const std::wstring& target);
