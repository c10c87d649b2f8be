/*
 * Turns an account's settings into folder paths under the photos folder and creates those folders
 * on demand. The account cache folder is built from the photos folder, which the directory service
 * supplies, plus the account's relative text once that text is vetted. Results are assembled in
 * locals and assigned last, so a failed call leaves the caller's output untouched.
 */
#include "app/album/QXLocalPaths.h"

#include "app/album/QXPhotosFolder.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/IQXDirectoryService.h"

bool IsPlainRelativePath(const std::wstring& text) {
    std::size_t start = 0;
    // The bound is inclusive so that empty text and the piece after a final '/' still get a pass;
    // empty components are accepted here.
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(L'/', start), text.size());
        std::wstring_view component(text.data() + start, end - start);
        if (component == L"." || component == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

QXResult GetAccountRootFolder(IQXPhotoAccount& account, std::wstring& root) {
    std::wstring text;
    if (account.GetData(kQXRootFolderKey, text) != QXResult::Ok || text.empty())
        return QXResult::False;
    root = text;
    return QXResult::Ok;
}

QXResult GetLocalRelativeText(IQXPhotoAccount& account, const LQXPath& path, std::wstring& relative) {
    std::wstring root, text;
    if (GetAccountRootFolder(account, root) != QXResult::Ok || !path.GetString(text))
        return QXResult::False;
    // Only lengths are compared, so the path must lie under the root: root "/pics" and path
    // "/pics/trip/a.jpg" give "/trip/a.jpg".
    relative = text.size() > root.size() ? text.substr(root.size()) : std::wstring();
    return QXResult::Ok;
}

bool MakeFolder(const LQXPath& folder) {
    if (folder.IsDirectory())
        return true;
    (void)folder.CreateDirectories(); // made here or by another thread: checked below
    return folder.IsDirectory();
}

QXResult GetPhotosFolder(LQXPath& folder, bool make) {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath built;
    // The service makes it when it is missing.
    if (GetDirectoryService(directories) != QXResult::Ok || !directories ||
        directories->GetDirectory(kQXDirPhotos, built, make) != QXResult::Ok)
        return QXResult::False;
    folder = built;
    return QXResult::Ok;
}

QXResult GetAccountCacheFolder(IQXPhotoAccount& account, LQXPath& folder, bool make) {
    LQXPath relative;
    std::wstring text;
    // The slash checks refuse "/a", "a//b" and "a/", whose empty components IsPlainRelativePath
    // lets through.
    if (account.AppendRelativeFolder(relative) != QXResult::Ok || !relative.GetString(text) || text.empty() ||
        text.front() == L'/' || !IsPlainRelativePath(text) || text.find(L"//") != std::wstring::npos ||
        text.back() == L'/')
        return QXResult::False;
    LQXPath built;
    // Without `make`, MakeFolder is skipped, so Ok does not mean the folder exists.
    if (GetPhotosFolder(built, make) != QXResult::Ok || !built.Append(text) || (make && !MakeFolder(built)))
        return QXResult::False;
    folder = built;
    return QXResult::Ok;
}

bool MakeFolderInPhotos(const LQXPath& folder) {
    if (folder.IsDirectory())
        return true;
    LQXPath photos; // made first, as the service makes it: for this user alone
    return GetPhotosFolder(photos) == QXResult::Ok && MakeFolder(folder);
}
