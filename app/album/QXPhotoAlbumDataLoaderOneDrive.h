#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// The loader of a OneDrive account, which shows the drive as a tree of
// folders: the album list is the root folder, an album is any folder (its
// OneDrive item id), and one request gives a folder with its children: the
// child folders become albums, the JPEG and PNG files photos.
class QXPhotoAlbumDataLoaderOneDrive : public QXPhotoAlbumDataLoaderWebFolder {
public:
    QXPhotoAlbumDataLoaderOneDrive();

    // NullArgument without an account, NotAvailable for one without OAuth
    // 2.0 tokens; False when the request fails or the user must sign in.
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
};
