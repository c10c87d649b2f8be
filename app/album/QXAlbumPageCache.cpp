/*
 * Turns an account, an album id and a page number into a cache file path, and clears such files by
 * name. Asking for a page's path makes the album folder on the way, but no file. Both path
 * functions fill their output only on success.
 */
#include "app/album/QXAlbumPageCache.h"

#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoCachePaths.h"
#include "framework/core/QXUtf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool GetAlbumCacheFolder(IQXPhotoAccount& account, const std::wstring& albumId, LQXPath& folder) {
    LQXPath built;
    if (GetAccountCacheFolder(account, built) != QXResult::Ok)
        return false;
    // An empty id skips this step, so the result is the account's own folder.
    if (!albumId.empty() && (!built.Append(CacheFileName(albumId)) || !MakeFolder(built)))
        return false;
    folder = built;
    return true;
}

bool GetAlbumPageFilePath(IQXPhotoAccount& account, const std::wstring& albumId, std::uint16_t page,
                          LQXPath& path) {
    LQXPath built;
    wchar_t name[32];
    // Five digits hold the largest page, 65535; page 7 gives photos_00007.dat, 16 characters plus
    // the terminator.
    std::swprintf(name, 32, L"photos_%05d.dat", static_cast<int>(page));
    if (!GetAlbumCacheFolder(account, albumId, built) || !built.Append(name))
        return false;
    path = built;
    return true;
}

bool IsPageFileName(const std::wstring& name) {
    static const std::wstring prefix = L"photos_", extension = L".dat";
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    // Taking the last dot turns away photos_00007.dat.tmp, whose extension is .tmp.
    std::size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && name.compare(dot, std::wstring::npos, extension) == 0;
}

void RemovePageFiles(const LQXPath& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.GetPath(), error);
    if (error)
        return;
    for (const auto& entry : entries) {
        std::wstring name;
        if (entry.is_directory(error) || !UTF8ToWideString(entry.path().filename().native(), name) ||
            !IsPageFileName(name))
            continue;
        std::filesystem::remove(entry.path(), error); // a file that cannot go stays
    }
}
