#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// Tumblr: each blog of the signed-in user is an album, whose photos are the
// pictures of its photo posts, 20 posts a page. Requests are signed with
// OAuth 1.0a; the posts request also carries the application's consumer key
// as its API key.
class QXPhotoAlbumDataLoaderTumblr final : public QXPhotoAlbumDataLoaderSigned {
public:
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;
};
