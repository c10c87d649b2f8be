/*
 * Sorts photos, decides whether their dates are needed, fetches follow-up pages without an
 * account, and finds the title and link to show for an album or for an account's album list.
 * Sorting and the date question read the preferences at each call, so a changed setting applies
 * from the next call on. Titles come from the account's site or from its album list loader, and
 * nothing is kept between calls.
 */
#include "app/album/QXPhotoAlbumDataLoaderSite.h"

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotoAlbumPreferenceKeys.h"
#include "app/album/QXPhotoItemSort.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/IQXPreferenceService.h"

namespace {

// An unreadable preference counts as 0, even if the failed read changed the value.
std::int32_t ReadInteger(const wchar_t* key) {
    std::int32_t value = 0;
    if (GetPreferenceInteger(key, value) != QXResult::Ok)
        return 0;
    return value;
}

} // namespace

void QXPhotoAlbumDataLoaderSite::SortItems(QXPhotoItemList& items) {
    QXPhotoSortKind kind = ToPhotoSortKind(ReadInteger(kPhotoAlbumSortKindKey));
    if (kind == QXPhotoSortKind::SiteOrder)
        return;
    // Only the value 1 passes true; an unreadable order preference gives false.
    SortPhotoItems(items, kind, ReadInteger(kPhotoAlbumSortOrderKey) == 1);
}

bool QXPhotoAlbumDataLoaderSite::NeedsPhotoDates() {
    // A grouping kind that cannot be read counts as 0 (one group for all);
    // one outside 0 to 3 as 1, by day, as the page reads it.
    return ToPhotoSortKind(ReadInteger(kPhotoAlbumSortKindKey)) == QXPhotoSortKind::Date ||
           ReadInteger(kPhotoAlbumAutoFilterKindKey) != 0;
}

// Failed means that no client could be made, False that the request or the saving failed. The page
// path is not touched until the request has succeeded.
QXResult QXPhotoAlbumDataLoaderSite::DownloadPlainNextPage(const LQXPath& pagePath, const std::wstring& url) {
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return QXResult::Failed;
    if (!client->Get(url))
        return QXResult::False;
    return client->SaveResponseBody(pagePath) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAlbumDataLoaderSite::GetWebSiteTitle(const std::wstring& albumId,
                                                     std::shared_ptr<IQXPhotoAccount> account,
                                                     std::wstring& title, std::wstring& link) {
    if (!account)
        return QXResult::NullArgument;
    // An empty id stands for the album list, titled "site - account".
    if (albumId.empty()) {
        std::shared_ptr<IQXPhotoSite> site;
        if (account->GetPhotoSite(site) != QXResult::Ok || !site)
            return QXResult::False;
        std::wstring siteName, accountName, accountLink;
        (void)site->GetDisplayName(siteName);       // an unnamed site shows an empty name
        (void)account->GetDisplayName(accountName); // likewise
        (void)account->GetLinkURL(accountLink);     // an account without a page links nowhere
        title = siteName + L" - " + accountName;
        link = accountLink;
        return QXResult::Ok;
    }
    // From here on the answer is Ok even when the album is not found; title and link then keep
    // what the caller put in.
    std::shared_ptr<IQXPhotoAlbumLoader> listLoader;
    if (account->GetAlbumLoader(L"", listLoader) != QXResult::Ok || !listLoader)
        return QXResult::Ok;
    int count = 0;
    (void)listLoader->GetAlbumCount(count); // always Ok
    for (int index = 0; index < count; ++index) {
        std::shared_ptr<IQXPhotoAlbum> album;
        std::wstring id;
        // An entry that cannot be read is skipped, not treated as an error, and the first matching
        // id ends the search.
        if (listLoader->GetAlbum(static_cast<unsigned>(index), album) != QXResult::Ok || !album ||
            album->GetId(id) != QXResult::Ok || id != albumId)
            continue;
        (void)album->GetTitle(title);  // the album's own record
        (void)album->GetLinkUrl(link); // likewise
        break;
    }
    return QXResult::Ok;
}
