#pragma once

#include "app/album/IQXPhotoAlbum.h"
#include "app/album/IQXPhotoItem.h"
#include "framework/core/IQXObject.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>
#include <vector>

class IQXPhotoAccount;

using QXPhotoAlbumList = std::vector<std::shared_ptr<IQXPhotoAlbum>>;
using QXPhotoItemList = std::vector<std::shared_ptr<IQXPhotoItem>>;

// What a photo site knows about fetching its albums and photos: one page of
// answers is downloaded into a page file, then parsed into photo objects and
// the token of the following page. Loaders keep no state between calls, so
// a new one may serve every page. An empty album id stands for the
// account's album list.
class IQXPhotoAlbumDataLoader : public IQXObject {
public:
    // Ok when the page file was written; any other result is a failure and
    // the page is not parsed.
    virtual QXResult DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                                       std::shared_ptr<IQXPhotoAccount> account) = 0;
    virtual QXResult DownloadNextPage(const LQXPath& pagePath, std::shared_ptr<IQXPhotoAccount> account,
                                      const std::wstring& nextPageToken) = 0;
    // Appends what the page holds, in page order, to the two lists (which
    // may hold entries already); `nextPageToken` is the following page, empty
    // for none. `done` false asks the caller to hand over what was appended
    // and call again on the same page. Objects appended before a failure
    // stay appended.
    virtual QXResult ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                               std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList& albums,
                               QXPhotoItemList& items, std::wstring& nextPageToken, bool& done) = 0;
    // The caption of the album (or album list) and the web page showing it.
    virtual QXResult GetTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                              std::wstring& title, std::wstring& link) = 0;
};
