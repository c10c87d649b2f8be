#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// Flickr: the albums are the user's photo sets, after one album of all the
// user's photos; photos come a page at a time, newest taken first. Every
// request is signed with OAuth 1.0a.
class QXPhotoAlbumDataLoaderFlickr final : public QXPhotoAlbumDataLoaderSigned {
public:
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;
};
