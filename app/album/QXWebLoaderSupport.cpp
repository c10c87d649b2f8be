/*
 * Carries a web answer from the request to photo objects. The download functions save the response
 * body to a page file, ReadAnswerFile parses that file and hands it to a site's reader, and the
 * entries the reader gives are copied onto albums and photos. The page file is the only link
 * between download and parse, and no state is kept here between calls. The kind of an account is
 * found by probing which token getter it implements.
 */
#include "app/album/QXWebLoaderSupport.h"

#include "app/album/QXPhotoAlbumCache.h"
#include "app/album/QXPhotoAlbumDataLoaderSite.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXTextHelpers.h"

// Any result but NotImplemented counts, so an account whose token is missing still passes as this
// kind; the token itself is dropped.
bool IsOAuth20Account(IQXPhotoAccount& account) {
    std::wstring token;
    return account.GetRefreshToken(token) != QXResult::NotImplemented;
}

QXResult CheckOAuth20Account(const std::shared_ptr<IQXPhotoAccount>& account) {
    if (!account)
        return QXResult::NullArgument;
    return IsOAuth20Account(*account) ? QXResult::Ok : QXResult::NotAvailable;
}

bool IsOAuth10Account(IQXPhotoAccount& account) {
    std::wstring secret;
    return account.GetAccessTokenSecret(secret) != QXResult::NotImplemented;
}

QXResult DownloadSignedPage(const LQXPath& path, const std::shared_ptr<IQXPhotoAccount>& account,
                            const std::wstring& url, const std::wstring& parameters) {
    // The account is not checked here; DownloadSignedNextPage does that before it calls, and other
    // callers must do it themselves.
    QXHttpClientOAuth10 request(account);
    if (!request.Get(url, parameters) || !request.GetClient())
        return QXResult::False;
    return request.GetClient()->SaveResponseBody(path) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult DownloadSignedNextPage(const LQXPath& path, const std::shared_ptr<IQXPhotoAccount>& account,
                                const std::wstring& url) {
    if (!account)
        return QXResult::NullArgument;
    if (!IsOAuth10Account(*account))
        return QXResult::NotAvailable;
    const auto mark = url.find(L'?');
    if (mark == std::wstring::npos)
        return QXResult::False;
    // "list?page=2&q=a?b" gives "list" and "page=2&q=a?b": later question marks stay in the
    // parameters. An address that ends in its only '?' passes with empty parameters.
    return DownloadSignedPage(path, account, url.substr(0, mark), url.substr(mark + 1));
}

QXResult DownloadQueryTokenPage(const LQXPath& path, const std::shared_ptr<IQXPhotoAccount>& account,
                                const std::wstring& url) {
    const QXResult checked = CheckOAuth20Account(account);
    if (checked != QXResult::Ok)
        return checked;
    QXHttpClientOAuth20 request(account, true);
    // The request runs while the arguments are evaluated, and `request` goes by reference, so
    // SaveRequestAnswer sees the client as the request left it.
    return SaveRequestAnswer(request, request.GetWithQueryToken(url, L"access_token"), path);
}

bool GetFolderPicturePath(LQXPath& path) {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath picture;
    if (GetDirectoryService(directories) != QXResult::Ok || !directories ||
        directories->GetDirectory(kQXDirTemplates, picture, false) != QXResult::Ok ||
        !picture.Append(L"Glimmerbox/views/PhotoAlbum/img/Folder.png"))
        return false;
    // Set only after every step has succeeded, so a failure leaves the caller's path as it was.
    path = picture;
    return true;
}

bool GetFolderPictureURL(std::wstring& url) {
    LQXPath picture;
    return GetFolderPicturePath(picture) && picture.GetFileURL(url);
}

bool EncodePathSegment(const std::wstring& text, std::wstring& out) {
    std::wstring encoded;
    if (text.empty() || !EncodeURL(text, encoded))
        return false;
    // Done after encoding, so "@self" goes to "%40self" and back, while a literal "%40" in the
    // text has become "%2540" and is not matched.
    ReplaceAll(encoded, L"%40", L"@");
    out = encoded;
    return true;
}

QXResult SaveRequestAnswer(const QXHttpClientOAuth20& request, QXOAuth20RequestResult result,
                           const LQXPath& path) {
    if (result != QXOAuth20RequestResult::Done || !request.GetClient())
        return QXResult::False;
    return request.GetClient()->SaveResponseBody(path) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult LoadAnswerFile(const LQXPath& path, std::shared_ptr<QXJSONDocument>& document) {
    // The caller's pointer is replaced before the load, so its former document is let go even when
    // the result is False.
    document = std::make_shared<QXJSONDocument>();
    if (!document)
        return QXResult::Failed;
    return LoadJSONFile(path, document) ? QXResult::Ok : QXResult::False;
}

QXResult ReadAnswerFile(const LQXPath& path, QXAnswerReader reader, QXWebAnswerPage& page) {
    std::shared_ptr<QXJSONDocument> document;
    const QXResult loaded = LoadAnswerFile(path, document);
    // The reader is called without a null check and only after a good load; otherwise `page` is
    // not touched.
    return loaded == QXResult::Ok ? reader(*document, page) : loaded;
}

namespace {

// The fields IQXPhotoBase holds, on either kind of object; the setters of
// the web objects always answer Ok.
void FillBase(IQXPhotoBase& object, const QXWebAnswerEntry& entry,
              const std::shared_ptr<IQXPhotoAccount>& account) {
    (void)object.SetAccount(account);
    (void)object.SetId(entry.id);
    (void)object.SetTitle(entry.title);
    (void)object.SetDescription(entry.description);
    (void)object.SetLinkUrl(entry.link);
    // From here on, a field the entry lacks leaves the object's own value alone, whereas the texts
    // above are set even when empty.
    if (!entry.thumbnailUrl.empty())
        (void)object.SetThumbnailUrl(entry.thumbnailUrl);
    if (entry.thumbnailSize)
        (void)object.SetThumbnailSize(entry.thumbnailSize->first, entry.thumbnailSize->second);
    if (entry.created)
        (void)object.SetCreatedTime(*entry.created);
    if (entry.updated)
        (void)object.SetUpdatedTime(*entry.updated);
    if (entry.taken)
        (void)object.SetTakenTime(*entry.taken);
}

} // namespace

std::shared_ptr<IQXPhotoAlbum> MakeWebAlbum(const QXWebAnswerEntry& entry,
                                            const std::shared_ptr<IQXPhotoAccount>& account) {
    auto album = std::make_shared<QXPhotoAlbumCache>();
    FillBase(*album, entry, account);
    // Tests whether there is a count, not its value: a count of 0 is still set.
    if (entry.itemCount)
        (void)album->SetItemCount(*entry.itemCount); // always Ok
    return album;
}

// Works through the interface, so the MakeWebItem template only has to create the object of its
// class.
void FillWebItem(IQXPhotoItem& item, const QXWebAnswerEntry& entry, const std::wstring& albumId,
                 const std::shared_ptr<IQXPhotoAccount>& account) {
    FillBase(item, entry, account);
    (void)item.SetAlbumId(albumId);
    if (!entry.contentUrl.empty())
        (void)item.SetContentUrl(entry.contentUrl);
    if (entry.fileSize)
        (void)item.SetFileSize(*entry.fileSize);
    if (entry.contentSize)
        (void)item.SetContentSize(entry.contentSize->first, entry.contentSize->second);
}

void AppendSortedItems(QXPhotoItemList&& page, QXPhotoItemList& items) {
    // Only the new page is sorted, so items already in the list keep their indexes: b, d followed
    // by a page of c, a becomes b, d, a, c when sorting by name upwards. The page's elements are
    // moved from afterwards.
    QXPhotoAlbumDataLoaderSite::SortItems(page);
    items.insert(items.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
}
