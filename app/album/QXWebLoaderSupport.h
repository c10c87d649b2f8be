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

// The "file:///" URL of the folder picture of the templates, which web
// folders show as their thumbnail. False when the templates folder is not
// known.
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

// Appends the items, sorted among themselves by the album sort preferences,
// to `items`.
void AppendSortedItems(QXPhotoItemList&& page, QXPhotoItemList& items);
