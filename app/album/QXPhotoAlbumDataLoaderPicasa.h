#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// Picasa Web Albums: the album feed of a user is the album list, the photo
// feed of an album gives its photos page by page. Requests carry the
// account's OAuth 2.0 token in the query. Serves the user's own accounts
// and the accounts of other people read through them.
class QXPhotoAlbumDataLoaderPicasa final : public QXPhotoAlbumDataLoaderWeb {
public:
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;
};
