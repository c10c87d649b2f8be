#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// 500px: an account has no albums here; whatever album is asked for, the
// loader lists the photos the user has published, newest taken first, one
// page at a time. Requests are signed with OAuth 1.0a.
class QXPhotoAlbumDataLoader500px final : public QXPhotoAlbumDataLoaderSigned {
public:
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;
};
