/*
 * Downloads and parses the two kinds of page a Tumblr account gives: its blogs when the album id
 * is empty, else the photo posts of one blog. Only the first page is asked for here; ParsePage
 * returns the whole address of the next one as the token, which the base class's DownloadNextPage
 * takes. Nothing is kept between the calls, so the number in the page file's name has to tell how
 * far paging has come.
 */
#include "app/album/QXPhotoAlbumDataLoaderTumblr.h"

#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXTumblrAnswers.h"
#include "app/album/QXWebAnswerReading.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXOAuthSites.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/QXOAuthSettings.h"

namespace {

// The consumer key of the Tumblr sign-in, sent as the API key; false when
// the sign-in service or site is not there.
bool GetApiKey(std::wstring& key) {
    std::shared_ptr<IQXOAuth10Service> service;
    std::shared_ptr<IQXOAuth10Site> site;
    return GetOAuth10Service(service) == QXResult::Ok && service &&
           service->FindSite(L"Tumblr", site) == QXResult::Ok && site &&
           site->GetConsumerKey(key) == QXResult::Ok;
}

// "https://<api host>/v2/blog/<name>.<blog domain>/posts/photo".
std::wstring PostsURL(const std::wstring& blogName) {
    // The name is encoded so that it stays one path segment: "a/b?c" becomes "a%2Fb%3Fc" and can
    // neither add a segment nor start the query.
    const std::wstring path =
        L"/v2/blog/" + EncodeURLComponent(blogName) + L"." + GetOAuthHost(L"tumblrBlog") + L"/posts/photo";
    return OAuthHttpsURL(L"tumblrApi", path.c_str());
}

} // namespace

QXResult QXPhotoAlbumDataLoaderTumblr::DownloadFirstPage(const LQXPath& pagePath, const std::wstring& albumId,
                                                         std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::NullArgument;
    if (!IsOAuth10Account(*account))
        return QXResult::NotAvailable;
    // The blog list needs only the signature, so it works without the API key that the posts below
    // require.
    if (albumId.empty())
        return DownloadSignedPage(pagePath, account, OAuthHttpsURL(L"tumblrApi", L"/v2/user/info"), L"");
    std::wstring key;
    if (!GetApiKey(key))
        return QXResult::False;
    return DownloadSignedPage(pagePath, account, PostsURL(albumId), TumblrPostsQuery(0, key));
}

QXResult QXPhotoAlbumDataLoaderTumblr::ParsePage(const LQXPath& pagePath, const std::wstring& albumId,
                                                 std::shared_ptr<IQXPhotoAccount> account,
                                                 QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                 std::wstring& nextPageToken, bool& done) {
    std::shared_ptr<QXJSONDocument> document;
    const QXResult loaded = StartAnswerPage(pagePath, account, nextPageToken, done, document);
    if (loaded != QXResult::Ok)
        return loaded;
    QXWebAnswerPage page;
    if (albumId.empty()) {
        std::wstring folderPicture;
        (void)GetFolderPictureURL(folderPicture); // without it the albums show the "no image" picture
        const QXResult result = ReadTumblrBlogs(*document, folderPicture, page);
        // Blogs read before a bad entry are kept even when the result is not Ok.
        for (const auto& entry : page.entries)
            albums.push_back(MakeWebAlbum(entry, account));
        return result;
    }
    QXTumblrPostsContext context;
    context.postsUrl = PostsURL(albumId);
    (void)GetApiKey(context.apiKey); // without it the next page is refused, as the first would be
    // The album loader names its page files by their number, from 0.
    std::wstring fileName;
    // Page n leads on to offset 20 * (n + 1): photos_00001.dat has number 1, so its next page
    // starts at 40. A name of another form gives no number, and so no next page.
    if (pagePath.GetFileName(fileName))
        context.pageNumber = TumblrPageNumber(fileName);
    const QXResult result = ReadTumblrPosts(*document, context, page);
    for (const auto& entry : page.entries)
        items.push_back(MakeWebItem<QXPhotoItemCache>(entry, albumId, account));
    // Empty after the last page, which ends the paging.
    nextPageToken = page.next;
    return result;
}
