#include "app/album/QXPhotoAlbumCache.h"

#include "app/album/QXWebLoaderSupport.h"
#include "framework/core/IQXDirectoryService.h"

namespace {

// Copies a picture of the album page's templates as the thumbnail, with
// its extension; False when it cannot be copied (or is there already).
QXResult CopyTemplatePicture(QXPhotoBaseCache& base, const wchar_t* name, const wchar_t* extension) {
    LQXPath target, picture;
    std::shared_ptr<IQXDirectoryService> directories;
    if (base.GetCacheFilePath(QXCacheKind::Thumbnail, target) != QXResult::Ok ||
        !target.ReplaceExtension(extension) || GetDirectoryService(directories) != QXResult::Ok ||
        !directories || directories->GetDirectory(kQXDirTemplates, picture, false) != QXResult::Ok ||
        !picture.Append(std::wstring(L"Glimmerbox/views/PhotoAlbum/img/") + name) || !picture.CopyTo(target))
        return QXResult::False;
    bool cached = false;
    (void)base.IsThumbnailCached(cached); // always Ok; files the extension
    return QXResult::Ok;
}

} // namespace

QXResult QXPhotoAlbumCache::DownloadThumbnail() {
    std::wstring url, folderPicture;
    (void)m_base.GetThumbnailUrl(url); // always Ok
    if (url.empty())
        return CopyTemplatePicture(m_base, L"noimage.gif", L"gif");
    // Web folders show the program's own folder picture, which is copied,
    // not fetched: the HTTP client reads no local file.
    if (GetFolderPictureURL(folderPicture) && url == folderPicture)
        return CopyTemplatePicture(m_base, L"Folder.png", L"png");
    return m_base.DownloadThumbnailAs(QXAnsweredDownload::Cover);
}

QXResult QXPhotoAlbumCache::GetItemCount(int& count) {
    count = m_itemCount.load();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumCache::SetItemCount(int count) {
    m_itemCount.store(count);
    return QXResult::Ok;
}
