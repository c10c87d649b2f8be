#pragma once

#include "app/album/QXPhotoAlbumDataLoaderSite.h"

// Flickr: the albums are the user's photo sets, after one album of all the
// user's photos; photos come a page at a time, newest taken first. Every
// request is signed with OAuth 1.0a.
class QXPhotoAlbumDataLoaderFlickr final : public QXPhotoAlbumDataLoaderSite {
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
