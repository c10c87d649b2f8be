#pragma once

#include "app/album/IQXPhotoAlbumDataLoader.h"
#include "app/album/QXWebAnswerEntry.h"
#include "app/photosite/QXHttpClientOAuth.h"

#include <memory>
#include <string>

// What the web site loaders share: the account check, the answers' files,
// and the making of photo objects from what an answer said.

// True for an account that holds OAuth 2.0 tokens (one that answers for a
// refresh token, present or not).
bool IsOAuth20Account(IQXPhotoAccount& account);
// Ok for such an account; NullArgument without one, NotAvailable for an
// account of another kind.
QXResult CheckOAuth20Account(const std::shared_ptr<IQXPhotoAccount>& account);
// True for an account that holds OAuth 1.0a tokens (one that answers for a
// token secret, present or not).
bool IsOAuth10Account(IQXPhotoAccount& account);

// A GET signed with OAuth 1.0a of `url` with the parameters (fields
// already percent-encoded), its answer saved to `path`: Ok when saved, else
// False.
QXResult DownloadSignedPage(const LQXPath& path, const std::shared_ptr<IQXPhotoAccount>& account,
                            const std::wstring& url, const std::wstring& parameters);
// The next page of a site that signs with OAuth 1.0a: the address is split
// at its first '?' into the request URL and its parameters, which are
// signed afresh. NullArgument without an account, NotAvailable for an
// account of another kind, False for an address without '?' or a failed
// request; Ok when saved.
QXResult DownloadSignedNextPage(const LQXPath& path, const std::shared_ptr<IQXPhotoAccount>& account,
                                const std::wstring& url);
// A GET of `url` with the account's OAuth 2.0 token as "access_token" in the
// query; a token refused for good asks the user to sign in again.
// NullArgument without an account, NotAvailable for an account of another
// kind, False for a failed request; Ok when saved.
QXResult DownloadQueryTokenPage(const LQXPath& path, const std::shared_ptr<IQXPhotoAccount>& account,
                                const std::wstring& url);

// The folder picture of the templates, which web folders show as their
// thumbnail, and its "file:///" URL. False when the templates folder is not
// known.
bool GetFolderPicturePath(LQXPath& path);
bool GetFolderPictureURL(std::wstring& url);

// A path segment of a request: the text percent-encoded (RFC 3986), but
// for '@', which the services' own paths use ("@self"). False for text
// that is empty, or not ASCII.
bool EncodePathSegment(const std::wstring& text, std::wstring& out);

// After a request: Ok when it was done and its answer (the client that sent
// the last request) is saved to `path`, else False.
QXResult SaveRequestAnswer(const QXHttpClientOAuth20& request, QXOAuth20RequestResult result,
                           const LQXPath& path);

// Reads a page file; False when it is missing or does not parse, Failed
// when no document can be made.
QXResult LoadAnswerFile(const LQXPath& path, std::shared_ptr<QXJSONDocument>& document);

using QXAnswerReader = QXResult (*)(const QXJSONValue& document, QXWebAnswerPage& page);
// Loads the page file and reads it with `reader` into `page`: the reader's
// result (the page holds what was read before a failure), or the load's.
QXResult ReadAnswerFile(const LQXPath& path, QXAnswerReader reader, QXWebAnswerPage& page);

// A new web album with the account and every field the entry carries.
std::shared_ptr<IQXPhotoAlbum> MakeWebAlbum(const QXWebAnswerEntry& entry,
                                            const std::shared_ptr<IQXPhotoAccount>& account);

// Sets every field the entry carries on a new photo of the album.
void FillWebItem(IQXPhotoItem& item, const QXWebAnswerEntry& entry, const std::wstring& albumId,
                 const std::shared_ptr<IQXPhotoAccount>& account);

// A new photo of class `Item` (a QXPhotoItemCache) filled from the entry.
template <class Item>
std::shared_ptr<IQXPhotoItem> MakeWebItem(const QXWebAnswerEntry& entry, const std::wstring& albumId,
                                          const std::shared_ptr<IQXPhotoAccount>& account) {
    auto item = std::make_shared<Item>();
    FillWebItem(*item, entry, albumId, account);
    return item;
}

using QXWebItemMaker = std::shared_ptr<IQXPhotoItem> (*)(const QXWebAnswerEntry& entry,
                                                         const std::wstring& albumId,
                                                         const std::shared_ptr<IQXPhotoAccount>& account);

// Appends the items, sorted among themselves by the album sort preferences,
// to `items`.
void AppendSortedItems(QXPhotoItemList&& page, QXPhotoItemList& items);
