#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// The loader of a Facebook account (the user's own or an others account):
// the album list is the user's photo albums in the Graph API, an album's
// photos come page by page along the Graph's paging links. Requests carry
// the token in the query, and only to the Graph's own https host; page
// files never hold it: it is taken out of an answer before the answer is
// stored, and added again when the next page is fetched.
class QXPhotoAlbumDataLoaderFacebook : public QXPhotoAlbumDataLoaderWeb {
public:
    // NullArgument without an account, NotAvailable for one without OAuth
    // 2.0 tokens; False when the request fails, the user must sign in, or
    // the answer is not JSON.
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    // As DownloadFirstPage, for the address of the following page.
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
    // For the album list, the cover of every album whose thumbnail is not
    // cached yet is looked up; an album whose look-up fails is left out.
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;

    // The picture of the cover photo. Ok; NotAvailable for an account
    // without OAuth 2.0 tokens; False when the request or its answer fails.
    static QXResult LookUpCover(const std::wstring& coverId, const std::shared_ptr<IQXPhotoAccount>& account,
                                std::wstring& picture);
};
