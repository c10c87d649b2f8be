#pragma once

#include "app/album/IQXPhotoAlbum.h"
#include "app/album/QXPhotoBaseHolder.h"

#include <atomic>

// An album of a web service. Its thumbnail lies in the photo cache; an album
// without a thumbnail URL gets a copy of the "no image" picture of the
// templates instead.
class QXPhotoAlbumCache : public QXPhotoBaseHolder<IQXPhotoAlbum> {
public:
    // The cached download of the thumbnail URL; the folder picture of the
    // templates is taken from the disk; without a URL, a copy of the
    // template picture named ".gif" (Ok when copied, then probed).
    QXResult DownloadThumbnail() override;
    QXResult GetItemCount(int& count) override;
    QXResult SetItemCount(int count) override;

private:
    std::atomic<int> m_itemCount{0};
};
