#include "app/pages/QXAlbumFolder.h"

#include "app/album/QXLocalPaths.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXBoundedLook.h"
#include "framework/core/QXMountPlace.h"
#include "framework/core/QXUiThread.h"

namespace {

// The looks at albums' folders, keyed by the folder and its mount.
QXBoundedLook<bool>& FolderLooks() {
    static QXBoundedLook<bool> looks;
    return looks;
}

// The folder an album of a folder account is, as text; false for the
// albums of web services. Looks at no file.
bool GetAlbumFolder(IQXPhotoAccount& account, const std::wstring& albumId, std::wstring& folder) {
    std::wstring root;
    if (GetAccountRootFolder(account, root) != QXResult::Ok)
        return false; // an album of a web service
    LQXPath path(root);
    if (!albumId.empty() && !path.Append(albumId))
        folder = root + L"/" + albumId; // named all the same: its look finds it missing
    else
        (void)path.GetString(folder); // POSIX paths already use '/'
    return true;
}

} // namespace

bool IsAlbumFolderMissing(IQXPhotoAccount& account, const std::wstring& albumId) {
    std::wstring root;
    if (GetAccountRootFolder(account, root) != QXResult::Ok)
        return false; // an album of a web service
    LQXPath folder(root);
    if (!albumId.empty() && !folder.Append(albumId))
        return true;
    return !folder.Exists() || !folder.IsDirectory() || !folder.CanOpen();
}

bool WhenAlbumFolderAnswers(std::shared_ptr<IQXPhotoAccount> account, std::wstring albumId,
                            std::function<void(bool missing)> answered) {
    std::wstring folder;
    if (!account || !GetAlbumFolder(*account, albumId, folder))
        return false;
    DebugAssertUiThread("WhenAlbumFolderAnswers");
    // Keyed by the album's folder at the mount where it lies now: a share
    // mounted afresh on the same folder is looked at afresh.
    return FolderLooks().Ask(
        MountPlaceOf(LQXPath(folder).GetPath().native()), folder,
        [account, albumId] { return IsAlbumFolderMissing(*account, albumId); },
        [answered = std::move(answered)](const bool& missing) {
            if (answered)
                answered(missing);
        });
}
