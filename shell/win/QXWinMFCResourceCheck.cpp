/*
 * Walks a fixed table of relative paths and looks each one up below the given folder, collecting
 * the names that fail. The contents of the files are not read.
 */
#include "shell/win/QXWinMFCResourceCheck.h"

namespace {

struct Entry {
    const wchar_t* name;
    bool folder;
};

constexpr Entry kRequired[] = {
    {L"templates", true},
    {L"themes", true},
    {L"locales", true},
    {L"settings", true},
    {L"settings/Vantile/Prefs.xml", false},
    {L"settings/Glimmerbox/Prefs.xml", false},
    {L"templates/Vantile/Strings.xml", false},
    {L"templates/Glimmerbox/Strings.xml", false},
    {L"themes/default/theme.xml", false},
};

} // namespace

bool CheckResourceFolder(const LQXPath& folder, std::vector<std::wstring>& missing) {
    missing.clear();
    for (const Entry& entry : kRequired) {
        LQXPath path(folder);
        path.Append(entry.name);
        // A folder standing where a file belongs counts as missing, and so does a file in a
        // folder's place.
        const bool present = entry.folder ? path.IsDirectory() : path.Exists() && !path.IsDirectory();
        if (!present)
            missing.emplace_back(entry.name);
    }
    return missing.empty();
}
