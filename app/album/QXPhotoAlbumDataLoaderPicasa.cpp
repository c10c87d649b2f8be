#include "app/album/QXPhotoAlbumDataLoaderPicasa.h"

#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPicasaFeed.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXSystemQueries.h"

#include <cstring>

namespace {

// The feed address of the album (the album list for an empty id); empty
// when an id cannot be a path segment.
std::wstring FeedURL(IQXPhotoAccount& account, const std::wstring& albumId) {
    std::wstring userId, user, album;
    (void)account.GetUniqueName(userId); // an unnamed account gives no address below
    if (!EncodePathSegment(userId, user))
        return {};
    std::wstring path = L"/data/feed/api/user/" + user;
    if (albumId.empty())
        return OAuthHttpsURL(L"picasaWeb", (path + L"?kind=album").c_str());
    if (!EncodePathSegment(albumId, album))
        return {};
    return OAuthHttpsURL(L"picasaWeb", (path + L"/albumid/" + album + L"?kind=photo").c_str());
}

// What the answer's start tells: Ok for a feed, False for the service's
// refusal of the token or an answer whose length cannot be told (worth one
// more request), Failed for an answer that cannot be read at all.
QXResult ProbeAnswer(IQXHttpClient& client) {
    std::shared_ptr<std::istream> body;
    if (!client.OpenResponseBody(body) || !body)
        return QXResult::Failed;
    body->seekg(0, std::ios::end);
    const std::streamoff length = body->tellg();
    if (length < 0)
        return QXResult::False;
    body->seekg(0);
    char start[sizeof kPicasaTokenRefused - 1] = {};
    body->read(start, sizeof start);
    const bool refused = body->gcount() == static_cast<std::streamsize>(sizeof start) &&
                         std::memcmp(start, kPicasaTokenRefused, sizeof start) == 0;
    return refused ? QXResult::False : QXResult::Ok;
}

} // namespace

QXResult QXPhotoAlbumDataLoaderPicasa::DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                                                         std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::NullArgument;
    if (!IsOAuth20Account(*account))
        return QXResult::NotAvailable;
    const std::wstring url = FeedURL(*account, albumId);
    if (url.empty())
        return QXResult::False;
    // An answer that refuses the token is never kept as a page: the request
    // is made once more, and a second refusal fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QXHttpClientOAuth20 request(account, true);
        if (request.GetWithQueryToken(url, L"access_token") != QXOAuth20RequestResult::Done ||
            !request.GetClient())
            return QXResult::False;
        const QXResult answer = ProbeAnswer(*request.GetClient());
        if (answer == QXResult::Failed)
            return QXResult::False;
        if (answer == QXResult::Ok)
            return request.GetClient()->SaveResponseBody(pagePath) == QXResult::Ok ? QXResult::Ok
                                                                                   : QXResult::False;
    }
    return QXResult::False;
}

QXResult QXPhotoAlbumDataLoaderPicasa::DownloadNextPage(const LQXPath& pagePath,
                                                        std::shared_ptr<IQXPhotoAccount> account,
                                                        const std::wstring& nextPageToken) {
    return DownloadQueryTokenPage(pagePath, account, nextPageToken);
}

QXResult QXPhotoAlbumDataLoaderPicasa::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                 std::shared_ptr<IQXPhotoAccount> account,
                                                 QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                 std::wstring& nextPageToken, bool& done) {
    const QXResult started = StartPage(account, nextPageToken, done);
    if (started != QXResult::Ok)
        return started;
    QXXMLDocumentPtr document;
    if (!ReadXMLFile(pagePath, document))
        return QXResult::False;
    QXWebAnswerPage page;
    if (albumId.empty()) {
        const QXResult result = ReadPicasaAlbumFeed(document.get(), page);
        for (const auto& entry : page.entries)
            albums.push_back(MakeWebAlbum(entry, account));
        return result;
    }
    const int bound = GetPhotoContentBound();
    std::vector<QXPicasaPhotoSize> sizes;
    const QXResult result = ReadPicasaPhotoFeed(document.get(), L"/s" + std::to_wstring(bound), page, sizes);
    QXPhotoItemList photos;
    for (std::size_t index = 0; index < page.entries.size(); ++index) {
        auto item = MakeWebItem<QXPhotoItemCache>(page.entries[index], albumId, account);
        const QXPicasaPhotoSize& size = sizes[index];
        bool cached = false;
        if (size.width > 0 && size.height > 0) {
            // A picture in the cache keeps the size it has there.
            if (item->IsThumbnailCached(cached) == QXResult::Ok && !cached) {
                int width = 0, height = 0;
                ScaleSizeToFit(size.width, size.height, 300, width, height);
                (void)item->SetThumbnailSize(width, height); // stored
            }
            if (item->IsContentCached(cached) == QXResult::Ok && !cached)
                (void)item->SetContentSize(size.width, size.height); // stored, fitted to the bound
        }
        photos.push_back(std::move(item));
    }
    AppendSortedItems(std::move(photos), items);
    nextPageToken = page.next;
    return result;
}
