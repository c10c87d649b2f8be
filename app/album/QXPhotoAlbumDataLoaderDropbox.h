#pragma once

#include "app/album/QXPhotoAlbumDataLoaderWeb.h"

// The loader of a Dropbox account, which shows the Dropbox as a tree of
// folders: the album list is the root folder, an album is any folder (its
// id is the folder's lower-case path), and one listing request gives a
// folder's sub-folders as albums and its photos as photos. Only the first
// answer of a listing is used.
class QXPhotoAlbumDataLoaderDropbox : public QXPhotoAlbumDataLoaderWebFolder {
public:
    QXPhotoAlbumDataLoaderDropbox();

    // NullArgument without an account, NotAvailable for one without OAuth
    // 2.0 tokens; False when the request fails or the user must sign in.
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;

    // The UTF-8 body of the listing request of the folder.
    static std::string BuildListFolderBody(const std::wstring& albumId);
};
