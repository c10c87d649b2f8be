/*
 * Lists an account's Facebook albums or the photos of one album through the Graph API. Both
 * download methods end in DownloadPage, which fetches the JSON, takes the access tokens out and
 * writes the rest to the page file that ParsePage later reads. An empty album id means the album
 * list and any other id that album's photos, in DownloadFirstPage and ParsePage alike, so both
 * must get the same id for a page. Parsing the album list may itself use the network, because
 * covers are looked up there.
 */
#include "app/album/QXPhotoAlbumDataLoaderFacebook.h"

#include "app/album/QXFacebookAnswer.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXAtomicFile.h"

namespace {

constexpr const wchar_t* kAlbumFields =
    L"/albums?fields=id,name,created_time,updated_time,count,cover_photo,link"
    L"&locale=ja_JP";
constexpr const wchar_t* kPhotoFields = L"/photos?fields=id,name,created_time,updated_time,images,link"
                                        L"&locale=ja_JP";
constexpr const wchar_t* kCoverFields = L"?fields=picture,images&locale=ja_JP";

// The Graph address of an object's edge: "/v2.4/<id>" and the rest.
bool GraphURL(const std::wstring& id, const wchar_t* rest, std::wstring& url) {
    // The id is encoded as one path segment, so characters in it cannot add path parts or a query
    // to the address. An id that cannot be encoded stops the request.
    std::wstring segment;
    if (!EncodePathSegment(id, segment))
        return false;
    url = OAuthHttpsURL(L"facebookGraph", L"/v2.4/") + segment + rest;
    return true;
}

// A GET with the account's token in the query; the answer parsed.
QXResult Fetch(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url,
               std::shared_ptr<QXJSONDocument>& document) {
    QXHttpClientOAuth20 request(account, true);
    std::vector<std::uint8_t> body;
    // The order matters: the client is looked at only after the request is done, and its body read
    // only if there is a client. Any of the three failing gives False.
    if (request.GetWithQueryToken(url, L"access_token") != QXOAuth20RequestResult::Done ||
        !request.GetClient() || !request.GetClient()->ReadResponseBody(body))
        return QXResult::False;
    document = std::make_shared<QXJSONDocument>();
    if (!document)
        return QXResult::Failed;
    return ParseJSONUTF8(reinterpret_cast<const char*>(body.data()), body.size(), document) ? QXResult::Ok
                                                                                            : QXResult::False;
}

// Fetches a page and stores it without the token its links carry.
QXResult DownloadPage(const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& url,
                      const LQXPath& pagePath) {
    const QXResult checked = CheckOAuth20Account(account);
    if (checked != QXResult::Ok)
        return checked;
    std::shared_ptr<QXJSONDocument> document;
    if (Fetch(account, url, document) != QXResult::Ok)
        return QXResult::False;
    // Must come before the text is written: the paging links in the answer carry the account's
    // token, which would otherwise end up in the page file.
    StripAccessTokens(*document);
    std::string text;
    int error = 0;
    // The file is replaced only once the text has been made, so a failure to write the JSON as
    // text leaves an earlier page as it was.
    return WriteJSONText(*document, text) && ReplaceFileAtomically(pagePath, text, error) ? QXResult::Ok
                                                                                          : QXResult::False;
}

} // namespace

QXResult QXPhotoAlbumDataLoaderFacebook::DownloadFirstPage(const LQXPath& pagePath,
                                                           const std::wstring& albumId,
                                                           std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::NullArgument;
    std::wstring userId, url;
    // The user's name is needed only for the album list, where it takes the place of the album id
    // in the address; for photos it is not asked for.
    if (albumId.empty() && account->GetUniqueName(userId) != QXResult::Ok)
        return QXResult::False;
    if (!GraphURL(albumId.empty() ? userId : albumId, albumId.empty() ? kAlbumFields : kPhotoFields, url))
        return QXResult::False;
    return DownloadPage(account, url, pagePath);
}

QXResult QXPhotoAlbumDataLoaderFacebook::DownloadNextPage(const LQXPath& pagePath,
                                                          std::shared_ptr<IQXPhotoAccount> account,
                                                          const std::wstring& nextPageToken) {
    // Fetch adds the account's current token to the query, so one still in the link is removed
    // first.
    return DownloadPage(account, StripAccessToken(nextPageToken), pagePath);
}

QXResult QXPhotoAlbumDataLoaderFacebook::LookUpCover(const std::wstring& coverId,
                                                     const std::shared_ptr<IQXPhotoAccount>& account,
                                                     std::wstring& picture) {
    // A missing account gives NotAvailable here, not the NullArgument of DownloadFirstPage.
    if (!account || !IsOAuth20Account(*account))
        return QXResult::NotAvailable;
    std::wstring url;
    std::shared_ptr<QXJSONDocument> document;
    if (!GraphURL(coverId, kCoverFields, url))
        return QXResult::False;
    QXResult fetched = Fetch(account, url, document);
    if (fetched != QXResult::Ok)
        return fetched;
    return ReadFacebookCover(*document, picture);
}

QXResult QXPhotoAlbumDataLoaderFacebook::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                   std::shared_ptr<IQXPhotoAccount> account,
                                                   QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                   std::wstring& nextPageToken, bool& done) {
    // The outputs are set before anything is read, so a failed read does not leave the caller with
    // an old token.
    done = true;
    nextPageToken.clear();
    QXWebAnswerPage page;
    if (!albumId.empty()) {
        const QXResult read = ReadAnswerFile(pagePath, ReadFacebookPhotos, page);
        // Runs whatever the read returned: entries placed in the page are added even if the result
        // is a failure, which the caller still receives.
        for (const QXWebAnswerEntry& entry : page.entries)
            items.push_back(MakeWebItem<QXPhotoItemCache>(entry, albumId, account));
        nextPageToken = page.next;
        return read;
    }
    const QXResult read = ReadAnswerFile(pagePath, ReadFacebookAlbums, page);
    for (const QXWebAnswerEntry& entry : page.entries) {
        std::shared_ptr<IQXPhotoAlbum> album = MakeWebAlbum(entry, account);
        bool cached = false;
        (void)album->IsThumbnailCached(cached); // uncached when it cannot be told
        // A cached thumbnail saves the extra request for the cover, and an album without a cover
        // photo has nothing to look up.
        if (!cached && !entry.coverPhotoId.empty()) {
            std::wstring picture;
            if (LookUpCover(entry.coverPhotoId, account, picture) != QXResult::Ok)
                continue;
            (void)album->SetThumbnailUrl(picture); // always Ok
        }
        albums.push_back(std::move(album));
    }
    return read;
}
