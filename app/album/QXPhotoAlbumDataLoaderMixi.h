#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// The loader of a mixi account (the user's own or an others account): the
// albums of a mixi user and the photos of one album through the mixi Graph
// API. Every album's details come with a request of their own, kept in an
// album detail file of the account's cache folder that is written once and
// read from then on.
class QXPhotoAlbumDataLoaderMixi : public QXPhotoAlbumDataLoaderWeb {
public:
    // NullArgument without an account. Ok also when the user must sign in
    // again (nothing is written then: the sign-in page is on its way).
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    // The address with the token added (only for mixi's own https host).
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
    // The album list is the default album, then every album the page names,
    // each from its detail file; it always reads Ok.
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;

    // The album detail file of the album: "photos_dt_", CacheFileName of the
    // album id (one file per id) and ".dat",
    // in the account's cache folder. False when there is no such folder.
    static bool GetAlbumDetailPath(IQXPhotoAccount& account, const std::wstring& albumId, LQXPath& path);
};
