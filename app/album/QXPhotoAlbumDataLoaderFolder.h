#pragma once

#include "app/album/QXPhotoAlbumDataLoaderSite.h"

// The data loader of local folders (and of the sync folders). The album list
// is the account's root folder, an album any folder below it; one scan of a
// folder gives its sub-folders as albums and its pictures (.jpg, .jpeg, .png,
// .gif in any case) as photos. Nothing is stored in the page cache: every
// load scans the disk again.
class QXPhotoAlbumDataLoaderFolder : public QXPhotoAlbumDataLoaderSite {
public:
    // Ok without doing anything.
    QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                              const std::wstring& nextPageToken) override;
    // Scans the folder: Ok when it could be listed, False when it cannot be
    // resolved or listed, NullArgument without an account. Where the album
    // page groups or sorts by date (NeedsPhotoDates) every photo's date is
    // learnt before it returns: from the picture facts, or read by the
    // photo readers (QXPhotoFileLooks.h), several photos at a time; a photo
    // whose file system has not answered its read for a few seconds is
    // left with its file's time. Otherwise no photo is read.
    QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                       std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                       QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) override;
    // Title and link are the folder's path; empty when it cannot be resolved.
    QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                      std::wstring& title, std::wstring& link) override;
    bool ReadsTitleFromFiles() const override { return true; }

    // The folder an album id names: the root folder, or the id appended to
    // it. Refused (False) for an id with "." or ".." components, which
    // would lead out of the root folder, and for a folder that does not
    // exist or cannot be read.
    static QXResult ResolveFolder(const std::wstring& albumId, IQXPhotoAccount& account, LQXPath& folder);
};

// Whether a file name names a picture the folder loader lists.
bool IsLocalPictureName(const std::wstring& name);
