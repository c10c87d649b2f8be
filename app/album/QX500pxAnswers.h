#pragma once

#include "app/album/QXWebAnswerEntry.h"
#include "framework/core/QXJson.h"

#include <cstdint>
#include <string>

// The 500px photos answers: the photos the user has published, a page at a
// time, newest taken first, each with its small and large image.

// The query of the photos request for the page (counted from 1), before
// signing; the user id is percent-encoded.
std::wstring PhotosQuery500px(const std::wstring& userId, std::int64_t page);

// Reads a page of photos as photo entries. A photo that lacks a member, has
// a date that does not read or no 2048 image is left out. False for an
// answer of another form or when the last element is not an object (then
// there is no next page); otherwise Ok, and while "current_page" is below
// "total_pages" the next page is `photosUrl`, '?' and the query of the page
// after.
QXResult ReadPhotos500px(const QXJSONValue& document, const std::wstring& userId,
                         const std::wstring& photosUrl, QXWebAnswerPage& page);
