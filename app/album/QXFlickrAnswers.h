#pragma once

#include "app/album/QXWebAnswerEntry.h"
#include "framework/core/QXJson.h"

#include <cstdint>
#include <string>

// The Flickr REST answers (JSON without callback): the user's photo sets and
// pages of photos of a set or of all the user's photos.

// The album id of the album that stands for all of the user's photos.
inline constexpr const wchar_t* kFlickrAllPhotosId = L"--QXFLICKRALLPHOTOSUID--";

struct QXFlickrContext {
    std::wstring userId;
    std::wstring albumId;
    // The host of the Flickr web pages the links point to.
    std::wstring webHost;
    // The REST endpoint, "https://<api host>/services/rest/".
    std::wstring restUrl;
};

// The parameters of the album-list request.
std::wstring FlickrAlbumListParameters();
// The parameters of the photos request of the album (a set, or all photos
// for kFlickrAllPhotosId) for the page, counted from 1; the ids are
// percent-encoded.
std::wstring FlickrPhotosParameters(const std::wstring& userId, const std::wstring& albumId,
                                    std::uint32_t page);

// The link to the user's photo page; to a set's page.
std::wstring FlickrUserLink(const QXFlickrContext& context);

// Reads the sets of an album-list answer into album entries (each with the
// given folder picture). The result is that of the last set: False for an
// element that is not an object, else Ok (a set that lacks a member is left
// out); False for an answer of another form or one with "stat" other than
// "ok". The album list has no next page.
QXResult ReadFlickrAlbumList(const QXJSONValue& document, const QXFlickrContext& context,
                             const std::wstring& folderPicture, QXWebAnswerPage& page);

// Reads a page of photos. A photo that lacks a member, or whose number,
// size or time does not convert, is left out. The result is that of the
// last photo (False for an element that is not an object: no next page);
// when "page" is less than "pages", the next page is the same request for
// page + 1.
QXResult ReadFlickrPhotos(const QXJSONValue& document, const QXFlickrContext& context, QXWebAnswerPage& page);
