/*
 * Lists one user's 500px photos page by page. DownloadFirstPage signs and sends the query for page
 * 1, and ParsePage turns an answer into photo items plus the token for the page after it. Both
 * build the query from the same URL and user id.
 */
#include "app/album/QXPhotoAlbumDataLoader500px.h"

#include "app/album/QX500pxAnswers.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/QXOAuthSettings.h"

namespace {

std::wstring PhotosURL() {
    return OAuthHttpsURL(L"500pxApi", L"/v1/photos");
}

std::wstring UserIdOf(IQXPhotoAccount& account) {
    std::wstring userId;
    (void)account.GetUniqueName(userId); // an unnamed account asks for nobody's photos
    return userId;
}

} // namespace

QXResult QXPhotoAlbumDataLoader500px::DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                                                        std::shared_ptr<IQXPhotoAccount> account) {
    // Must come first, since the next check dereferences the pointer.
    if (!account)
        return QXResult::NullArgument;
    if (!IsOAuth10Account(*account))
        return QXResult::NotAvailable;
    // albumId plays no part in the query; page numbers start at 1.
    return DownloadSignedPage(pagePath, account, PhotosURL(), PhotosQuery500px(UserIdOf(*account), 1));
}

QXResult QXPhotoAlbumDataLoader500px::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                std::shared_ptr<IQXPhotoAccount> account, QXPhotoAlbumList&,
                                                QXPhotoItemList& items, std::wstring& nextPageToken,
                                                bool& done) {
    std::shared_ptr<QXJSONDocument> document;
    const QXResult loaded = StartAnswerPage(pagePath, account, nextPageToken, done, document);
    // On this exit items is untouched and document is never dereferenced.
    if (loaded != QXResult::Ok)
        return loaded;
    QXWebAnswerPage page;
    const QXResult result = ReadPhotos500px(*document, UserIdOf(*account), PhotosURL(), page);
    // Runs whatever result holds, so entries already read are appended even when an error is
    // returned.
    for (const auto& entry : page.entries)
        items.push_back(MakeWebItem<QXPhotoItemCache>(entry, albumId, account));
    nextPageToken = page.next;
    return result;
}
