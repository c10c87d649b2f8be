#pragma once

#include "app/album/QXPhotoAlbumDataLoaderSite.h"

// 500px: an account has no albums here; whatever album is asked for, the
// loader lists the photos the user has published, newest taken first, one
// page at a time. Requests are signed with OAuth 1.0a.
class QXPhotoAlbumDataLoader500px final : public QXPhotoAlbumDataLoaderSite {
public:
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;
    QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                      std::wstring& title, std::wstring& link) override;
};
