/*
 * Decides whether a file access on the UI thread is acceptable and reports it if not. Absolute
 * folders are kept normalized in two lists, one covering all that lies below a folder, the other
 * the folder alone, and IsOwnFile searches both. A path found in neither goes to the recorder if
 * one is set, or else aborts in builds that enable it. g_lock guards the lists and the recorder.
 */
#include "framework/core/QXUiThreadFileAccess.h"

#include "framework/core/QXUiThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock; // the own folders and the recorder
std::vector<std::string> g_ownFolders;
std::vector<std::string> g_ownFoldersItself;
std::shared_ptr<QXUiThreadFileAccessRecorder::Noted> g_recorder;
// A count per thread rather than a flag, so that nested allowances work: access stays allowed
// until the last one on this thread is gone.
thread_local int t_allowed = 0;

// Works on the text alone, without touching the disk or resolving links: "/a/b/../c/" becomes
// "/a/c". The root keeps its slash.
std::string Normal(const std::string& native) {
    std::string text = std::filesystem::path(native).lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

void AddOwnFileFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        return; // a relative folder names nothing fixed
    std::string normal = Normal(folder);
    std::lock_guard lock(g_lock);
    for (const std::string& known : g_ownFolders)
        if (known == normal)
            return;
    g_ownFolders.push_back(std::move(normal));
}

void AddOwnFolderItself(const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        return;
    std::string normal = Normal(folder);
    std::lock_guard lock(g_lock);
    if (std::find(g_ownFoldersItself.begin(), g_ownFoldersItself.end(), normal) == g_ownFoldersItself.end())
        g_ownFoldersItself.push_back(std::move(normal));
}

bool IsOwnFile(const std::string& native) {
    if (native.empty() || native.front() != '/')
        return false;
    const std::string normal = Normal(native);
    std::lock_guard lock(g_lock);
    if (std::find(g_ownFoldersItself.begin(), g_ownFoldersItself.end(), normal) != g_ownFoldersItself.end())
        return true;
    for (const std::string& folder : g_ownFolders) {
        if (normal.compare(0, folder.size(), folder) != 0)
            continue;
        // A common prefix is not enough: with "/data/app" listed, "/data/app/x" matches, but
        // "/data/application" has an 'l' where the slash must be. The root already ends in its
        // slash, so it is tested apart.
        if (normal.size() == folder.size() || folder == "/" || normal[folder.size()] == '/')
            return true;
    }
    return false;
}

void CheckNotOnUiThreadForFileAccess(const std::string& native, const char* what) {
    if (native.empty() || t_allowed > 0 || !IsUiThread() || IsOwnFile(native))
        return;
    std::shared_ptr<QXUiThreadFileAccessRecorder::Noted> recorder;
    {
        std::lock_guard lock(g_lock);
        // Copied so that the call below runs without g_lock: the recorder may then use functions
        // that take it, and stays alive if it is reset meanwhile.
        recorder = g_recorder;
    }
    if (recorder) {
        (*recorder)(what, native);
        return;
    }
#ifdef GLIMMERBOX_UI_THREAD_FILE_CHECK
    std::fprintf(stderr, "glimmerbox: %s of the outside file \"%s\" on the UI thread\n", what,
                 native.c_str());
    std::abort();
#endif
}

QXUiThreadFileAccessRecorder::QXUiThreadFileAccessRecorder(Noted noted) {
    std::lock_guard lock(g_lock);
    g_recorder = std::make_shared<Noted>(std::move(noted));
}

QXUiThreadFileAccessRecorder::~QXUiThreadFileAccessRecorder() {
    std::lock_guard lock(g_lock);
    g_recorder.reset();
}

QXAllowUiThreadFileAccess::QXAllowUiThreadFileAccess() {
    ++t_allowed;
}

QXAllowUiThreadFileAccess::~QXAllowUiThreadFileAccess() {
    --t_allowed;
}
