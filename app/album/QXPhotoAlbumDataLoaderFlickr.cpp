/*
 * Fetches a Flickr account's album list or the photos of one album with signed requests, and turns
 * the stored answers into album and photo objects. An empty album id stands for the album list in
 * both calls. Download and parse are linked here by the page file alone: the first writes it, the
 * second reads it, and each builds its context anew from the account. The file must therefore be
 * downloaded before it is parsed.
 */
#include "app/album/QXPhotoAlbumDataLoaderFlickr.h"

#include "app/album/QXFlickrAnswers.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/IQXLocaleService.h"

namespace {

// Gathers what the request texts and the page links are made from: the web host serves the links,
// the REST address the requests.
QXFlickrContext ContextOf(IQXPhotoAccount& account, const std::wstring& albumId) {
    QXFlickrContext context;
    (void)account.GetUniqueName(context.userId); // an unnamed account asks for nobody's photos
    context.albumId = albumId;
    context.webHost = GetOAuthHost(L"flickrWeb");
    context.restUrl = OAuthHttpsURL(L"flickrApi", L"/services/rest/");
    return context;
}

// The album of all the user's photos, first in the album list.
std::shared_ptr<IQXPhotoAlbum> AllPhotosAlbum(const QXFlickrContext& context,
                                              const std::wstring& folderPicture,
                                              const std::shared_ptr<IQXPhotoAccount>& account) {
    // The id set here comes back as the albumId when this album is opened, and selects a search
    // over all the user's photos instead of one set.
    QXWebAnswerEntry all;
    all.isAlbum = true;
    all.id = kFlickrAllPhotosId;
    all.link = FlickrUserLink(context);
    all.title = GetLocalizedString(L"string.QXPhotoSiteFlickr.000001");
    all.thumbnailUrl = folderPicture;
    return MakeWebAlbum(all, account);
}

} // namespace

// The null check has to come first, as the test for the account's kind dereferences it.
QXResult QXPhotoAlbumDataLoaderFlickr::DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                                                         std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::NullArgument;
    if (!IsOAuth10Account(*account))
        return QXResult::NotAvailable;
    const QXFlickrContext context = ContextOf(*account, albumId);
    const std::wstring parameters =
        albumId.empty() ? FlickrAlbumListParameters() : FlickrPhotosParameters(context.userId, albumId, 1);
    return DownloadSignedPage(pagePath, account, context.restUrl, parameters);
}

QXResult QXPhotoAlbumDataLoaderFlickr::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                 std::shared_ptr<IQXPhotoAccount> account,
                                                 QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                 std::wstring& nextPageToken, bool& done) {
    const QXResult started = StartPage(account, nextPageToken, done);
    if (started != QXResult::Ok)
        return started;
    const QXFlickrContext context = ContextOf(*account, albumId);
    std::wstring folderPicture;
    (void)GetFolderPictureURL(folderPicture); // without it the albums show the "no image" picture
    // This happens before the file is read, so the album is there even when the answer is
    // unreadable. A list that already has albums does not get it a second time.
    if (albumId.empty() && albums.empty())
        albums.push_back(AllPhotosAlbum(context, folderPicture, account));
    std::shared_ptr<QXJSONDocument> document;
    const QXResult loaded = LoadAnswerFile(pagePath, document);
    if (loaded != QXResult::Ok)
        return loaded;
    QXWebAnswerPage page;
    if (albumId.empty()) {
        const QXResult result = ReadFlickrAlbumList(*document, context, folderPicture, page);
        // Albums read before a failure are still handed over; the result reports the failure
        // separately.
        for (const auto& entry : page.entries)
            albums.push_back(MakeWebAlbum(entry, account));
        return result;
    }
    const QXResult result = ReadFlickrPhotos(*document, context, page);
    for (const auto& entry : page.entries)
        items.push_back(MakeWebItem<QXPhotoItemCache>(entry, albumId, account));
    nextPageToken = page.next;
    return result;
}
