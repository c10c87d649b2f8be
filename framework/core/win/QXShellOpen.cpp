/*
 * Turns a target string into one URI the desktop can open, or refuses it. ResolveShellOpenTarget
 * converts the target to UTF-8, picks a branch from the text before the first colon and checks
 * paths against the file system. ShellOpen launches the URI only when that step accepted the
 * target.
 */
#include "framework/core/win/QXShellOpen.h"

#include "framework/core/QXUtf.h"
#include "platform/DesktopLaunch.h"

#include <glib.h>

#include <sys/stat.h>

namespace {

// The local path of a "file:" URL; false for another host or a malformed URL.
bool FileUrlToPath(const std::string& url, std::string& path) {
    gchar* host = nullptr;
    gchar* local = g_filename_from_uri(url.c_str(), &host, nullptr);
    bool thisHost = !host || *host == '\0' || g_strcmp0(host, "localhost") == 0;
    if (local && thisHost)
        path = local;
    g_free(local);
    g_free(host);
    return !path.empty() && thisHost;
}

bool PathToFileUrl(const std::string& path, std::string& uri) {
    gchar* made = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (made)
        uri = made;
    g_free(made);
    return made != nullptr;
}

} // namespace

bool ResolveShellOpenTarget(const std::wstring& target, QXShellOpenKind& kind, std::string& uri) {
    uri.clear();
    std::string text;
    if (target.empty() || !WideStringToUTF8(target, text))
        return false;
    // A colon alone does not make a URL: "/a:b" yields the scheme "/a" and is still taken as a
    // path, while "C:/Photos" yields "C" and fails the leading slash test.
    std::string::size_type colon = text.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : text.substr(0, colon);
    if (scheme == "http" || scheme == "https") {
        kind = QXShellOpenKind::WebUrl;
        uri = text;
        return true;
    }
    std::string path;
    if (scheme == "file") {
        if (!FileUrlToPath(text, path))
            return false;
    } else {
        path = text;
    }
    if (path.empty() || path[0] != '/')
        return false;
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link is
    // refused.
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        kind = QXShellOpenKind::Folder;
        return PathToFileUrl(path, uri);
    }
    // The file manager cannot be asked to select the file; it shows the
    // folder that holds it.
    gchar* folder = g_path_get_dirname(path.c_str());
    kind = QXShellOpenKind::ContainingFolder;
    bool made = PathToFileUrl(folder, uri);
    g_free(folder);
    return made;
}

bool ShellOpen(const std::wstring& target) {
    QXShellOpenKind kind;
    std::string uri;
    return ResolveShellOpenTarget(target, kind, uri) && platform::LaunchDefaultForUri(uri);
}
