#include "app/album/QXPhotoAlbumCache.h"

#include "framework/core/IQXDirectoryService.h"

QXResult QXPhotoAlbumCache::DownloadThumbnail() {
    std::wstring url;
    (void)m_base.GetThumbnailUrl(url); // always Ok
    if (!url.empty())
        return m_base.DownloadThumbnail();
    LQXPath target, picture;
    std::shared_ptr<IQXDirectoryService> directories;
    if (m_base.GetCacheFilePath(QXCacheKind::Thumbnail, target) != QXResult::Ok ||
        !target.ReplaceExtension(L"gif") || GetDirectoryService(directories) != QXResult::Ok ||
        !directories || directories->GetDirectory(kQXDirTemplates, picture, false) != QXResult::Ok ||
        !picture.Append(L"Glimmerbox/views/PhotoAlbum/img/noimage.gif") || !picture.CopyTo(target))
        return QXResult::False;
    bool cached = false;
    (void)IsThumbnailCached(cached); // always Ok; files the extension "gif"
    return QXResult::Ok;
}

QXResult QXPhotoAlbumCache::GetItemCount(int& count) {
    count = m_itemCount.load();
    return QXResult::Ok;
}

QXResult QXPhotoAlbumCache::SetItemCount(int count) {
    m_itemCount.store(count);
    return QXResult::Ok;
}
