#pragma once

#include "app/album/QXWebAnswerEntry.h"
#include "framework/core/QXXml.h"

#include <string>
#include <vector>

// The Atom feeds of Picasa Web Albums: a user's album feed and the pages of
// an album's photo feed. Elements of the gphoto and media vocabularies are
// known by the prefix written in the document; the others by their name in
// any namespace.

// The text of an answer that refused the token instead of giving a feed.
inline constexpr char kPicasaTokenRefused[] = "Token invalid - Invalid token:";

// The picture address of the size text ("/s300", or "/s" and the bound of
// shown pictures) from the address of the original: a doubled '/' inside
// the address (not the one after the scheme) made single, then the size
// text inserted before the last '/'. An address without '/' stays as it is.
std::wstring PicasaSizedPictureURL(const std::wstring& url, const std::wstring& sizeText);

// Reads the entries of an album feed as album entries (each is kept,
// whatever children it has). Ok; False when the feed cannot be searched.
QXResult ReadPicasaAlbumFeed(xmlDoc* document, QXWebAnswerPage& page);

// A photo's own size as the feed gives it; 0 × 0 when it does not.
struct QXPicasaPhotoSize {
    int width = 0;
    int height = 0;
};

// Reads the entries of a photo feed page as photo entries, each kept, and
// the address of the next page (the first link with rel "next"). Each
// photo's own size goes to `pictureSizes`, in the order of the entries, for
// the loader to fit; `contentSizeText` is the size text of shown pictures.
// Ok; False when the feed cannot be searched.
QXResult ReadPicasaPhotoFeed(xmlDoc* document, const std::wstring& contentSizeText, QXWebAnswerPage& page,
                             std::vector<QXPicasaPhotoSize>& pictureSizes);
