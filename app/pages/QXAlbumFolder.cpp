#include "app/pages/QXAlbumFolder.h"

#include "app/album/QXLocalPaths.h"
#include "framework/core/LQXPath.h"

bool IsAlbumFolderMissing(IQXPhotoAccount& account, const std::wstring& albumId) {
    std::wstring root;
    if (GetAccountRootFolder(account, root) != QXResult::Ok)
        return false; // an album of a web service
    LQXPath folder(root);
    if (!albumId.empty() && !folder.Append(albumId))
        return true;
    return !folder.Exists() || !folder.IsDirectory() || !folder.CanOpen();
}
