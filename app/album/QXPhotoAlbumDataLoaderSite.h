#pragma once

#include "app/album/IQXPhotoAlbumDataLoader.h"

// The common base of the site loaders; the album loader accepts only loaders
// that derive from it. It holds no state and adds the operations several
// sites share.
class QXPhotoAlbumDataLoaderSite : public IQXPhotoAlbumDataLoader {
public:
    // Sorts the items by the album sort preferences (kind and order), read
    // from the preference service; the site's order when unset.
    static void SortItems(QXPhotoItemList& items);
    // Whether the album page needs the photos' dates when they are listed:
    // it sorts them by date, or groups them by day, month or year (the
    // grouping preferences; one group for all needs none).
    static bool NeedsPhotoDates();

    // Whether GetTitle reads outside files (a folder's look), so that it is
    // asked on the loader's worker; otherwise it reads what lives on the UI
    // thread (the account's album list) and is asked there.
    virtual bool ReadsTitleFromFiles() const { return false; }

protected:
    // GET of the token as a URL, body saved to the page path: Ok when saved,
    // Failed when no HTTP client could be made, else False.
    static QXResult DownloadPlainNextPage(const LQXPath& pagePath, const std::wstring& url);
    // The caption of the web sites: for the album list the site's display
    // name, " - " and the account's display name; for an album the title and
    // link of the matching album of the account's album-list loader (left as
    // they were when there is none).
    static QXResult GetWebSiteTitle(const std::wstring& albumId, std::shared_ptr<IQXPhotoAccount> account,
                                    std::wstring& title, std::wstring& link);
};
