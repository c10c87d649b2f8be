/*
 * Fetches mixi album lists and photo pages with bearer-token GETs, saves each answer to a file,
 * and builds album and photo objects from the saved files. Downloading and parsing are joined only
 * by the page file, so a page has to be saved before it can be parsed. An album list page gives
 * just ids: parsing it reads one detail file per album and sends a request for those not yet on
 * disk, so parsing can reach the network as well. A photo page carries its entries itself, along
 * with the address of the next page.
 */
#include "app/album/QXPhotoAlbumDataLoaderMixi.h"

#include "app/album/QXLocalPaths.h"
#include "app/album/QXMixiAnswer.h"
#include "app/album/QXPhotoCachePaths.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/photosite/QXOAuthSettings.h"

namespace {

constexpr const wchar_t* kDefaultAlbum = L"@default";

// "/2/photo/<kind>/<user>/@self" and, for an album, "/" and its id.
bool MixiURL(IQXPhotoAccount& account, const wchar_t* kind, const std::wstring& albumId, std::wstring& url) {
    std::wstring userId, user, album;
    // Ids are encoded as single path segments, so a '/' inside one adds no path level:
    // "../../escape" goes out as "..%2F..%2Fescape".
    if (account.GetUniqueName(userId) != QXResult::Ok || !EncodePathSegment(userId, user) ||
        (!albumId.empty() && !EncodePathSegment(albumId, album)))
        return false;
    url = OAuthHttpsURL(L"mixiApi", kind) + user + L"/@self" + (albumId.empty() ? L"" : L"/" + album);
    return true;
}

// A bearer GET into `target`: Ok when saved, and when the user must sign in
// (nothing written); `otherAccount` is the result for an account without
// OAuth 2.0 tokens.
QXResult HeaderGet(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url,
                   const LQXPath& target, QXResult otherAccount) {
    if (!IsOAuth20Account(*account))
        return otherAccount;
    QXHttpClientOAuth20 request(account, true);
    const QXOAuth20RequestResult sent = request.SendWithHeaderToken(url, L"Authorization", L"Bearer ", false);
    // Handled before saving, so Ok does not prove that `target` exists; callers find that out when
    // they read it.
    if (sent == QXOAuth20RequestResult::SignInRequired)
        return QXResult::Ok;
    return SaveRequestAnswer(request, sent, target);
}

// Appends the albums of the album's detail file, asking for it first when
// there is none yet.
void LoadAlbumDetail(const std::wstring& albumId, const std::shared_ptr<IQXPhotoAccount>& account,
                     QXPhotoAlbumList& albums) {
    LQXPath detail;
    std::wstring url;
    if (!QXPhotoAlbumDataLoaderMixi::GetAlbumDetailPath(*account, albumId, detail))
        return;
    // An existing file skips both the address and the request. After a required sign-in HeaderGet
    // gives Ok without a file; the read below then fails, the album is left out, and the next load
    // asks again.
    if (!detail.Exists() && (!MixiURL(*account, L"/2/photo/albums/", albumId, url) ||
                             HeaderGet(account, url, detail, QXResult::NotAvailable) != QXResult::Ok))
        return;
    QXWebAnswerPage page;
    if (ReadAnswerFile(detail, ReadMixiAlbums, page) != QXResult::Ok)
        return;
    for (const QXWebAnswerEntry& entry : page.entries)
        albums.push_back(MakeWebAlbum(entry, account));
}

} // namespace

bool QXPhotoAlbumDataLoaderMixi::GetAlbumDetailPath(IQXPhotoAccount& account, const std::wstring& albumId,
                                                    LQXPath& path) {
    LQXPath folder;
    if (albumId.empty() || GetAccountCacheFolder(account, folder) != QXResult::Ok ||
        !folder.Append(L"photos_dt_" + CacheFileName(albumId) + L".dat"))
        return false;
    // Assigned last, so a false return leaves the caller's path untouched.
    path = folder;
    return true;
}

QXResult QXPhotoAlbumDataLoaderMixi::DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                                                       std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::NullArgument;
    std::wstring url;
    if (!MixiURL(*account, albumId.empty() ? L"/2/photo/albums/" : L"/2/photo/mediaItems/", albumId, url))
        return QXResult::False;
    return HeaderGet(account, url, pagePath, QXResult::False);
}

QXResult QXPhotoAlbumDataLoaderMixi::DownloadNextPage(const LQXPath& pagePath,
                                                      std::shared_ptr<IQXPhotoAccount> account,
                                                      const std::wstring& nextPageToken) {
    return DownloadQueryTokenPage(pagePath, account, StripAccessToken(nextPageToken));
}

QXResult QXPhotoAlbumDataLoaderMixi::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                               std::shared_ptr<IQXPhotoAccount> account,
                                               QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                               std::wstring& nextPageToken, bool& done) {
    // Set ahead of the first return, so even a call without an account leaves no old address
    // behind.
    done = true;
    nextPageToken.clear();
    if (!account)
        return QXResult::NullArgument;
    if (albumId.empty()) {
        // Loaded before the page is looked at, so the default album comes first and does not
        // depend on the list being readable.
        LoadAlbumDetail(kDefaultAlbum, account, albums);
        std::vector<std::wstring> ids;
        std::shared_ptr<QXJSONDocument> document;
        if (LoadAnswerFile(pagePath, document) == QXResult::Ok && ReadMixiAlbumIds(*document, ids))
            for (const std::wstring& id : ids)
                LoadAlbumDetail(id, account, albums);
        return QXResult::Ok;
    }
    QXWebAnswerPage page;
    const QXResult read = ReadAnswerFile(pagePath, ReadMixiPhotos, page);
    // Entries read before a failure are kept: a photo followed by an element that is not an object
    // still gives that photo, though the result is not Ok.
    for (const QXWebAnswerEntry& entry : page.entries)
        items.push_back(MakeWebItem<QXPhotoItemCache>(entry, albumId, account));
    // A page that failed midway hands out no address to go on from.
    if (read == QXResult::Ok)
        nextPageToken = page.next;
    return read;
}
