#pragma once

#include "app/album/QXWebAnswerEntry.h"

#include <string>

// Reads the Graph API's answers: a user's album list, an album's photos and
// the picture of an album's cover. Entries that lack a field, or whose date
// does not read, are passed over.

// Albums with their cover photo's id (none when the album has no cover).
// Ok; False when there is no "data" array, or at the first element that is
// not an object (the albums before it are read). The list's paging is not
// followed.
QXResult ReadFacebookAlbums(const QXJSONValue& document, QXWebAnswerPage& page);

// Photos, with the widest image as content and the "p75x225" image (else
// the narrowest) as thumbnail, and the "next" address of the paging, less
// any access token. Ok; False when there is no "data" array.
QXResult ReadFacebookPhotos(const QXJSONValue& document, QXWebAnswerPage& page);

// The cover photo's picture: its "picture", replaced by the first of its
// "images" whose source is a "p75x225" picture. Ok; False when either
// member is missing.
QXResult ReadFacebookCover(const QXJSONValue& document, std::wstring& picture);

// Takes the access token out of every address the document holds (paging
// links carry it), so that what is stored holds no token.
void StripAccessTokens(QXJSONDocument& document);

// The document as compact UTF-8 JSON text. False when it cannot be written.
bool WriteJSONText(const QXJSONValue& document, std::string& text);
