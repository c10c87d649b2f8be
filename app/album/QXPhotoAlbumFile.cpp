/*
 * Presents a local folder as an album: its id, title, link and thumbnail are worked out from paths
 * at each call, and only the item count is stored.
 */
#include "app/album/QXPhotoAlbumFile.h"

#include "app/album/QXLocalPaths.h"
#include "framework/core/IQXDirectoryService.h"

QXResult QXPhotoAlbumFile::GetId(std::wstring& id) {
    auto account = Account();
    if (!account)
        return QXResult::False;
    // The different failures of the path conversion are folded into False, the same answer as for
    // a missing account.
    return GetLocalRelativeText(*account, m_path, id) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAlbumFile::GetTitle(std::wstring& title) {
    return m_path.GetFileName(title) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAlbumFile::GetLinkUrl(std::wstring& url) {
    return m_path.GetString(url) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAlbumFile::GetThumbnailPath(LQXPath& path) {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath picture;
    if (GetDirectoryService(directories) != QXResult::Ok || !directories ||
        directories->GetDirectory(kQXDirTemplates, picture, false) != QXResult::Ok ||
        !picture.Append(L"Glimmerbox/views/PhotoAlbum/img/Folder.png"))
        return QXResult::False;
    // Assigned only once the whole path is built, so a failure leaves the caller's `path`
    // unchanged.
    path = picture;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumFile::IsThumbnailCached(bool& cached) {
    cached = true;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumFile::GetItemCount(int& count) {
    // The count is atomic, so one thread may read it while another sets it.
    count = m_itemCount.load();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumFile::SetItemCount(int count) {
    m_itemCount.store(count);
    return QXResult::Ok;
}
