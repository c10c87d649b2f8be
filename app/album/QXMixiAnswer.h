#pragma once

#include "app/album/QXWebAnswerEntry.h"

#include <vector>

// Reads the mixi Graph API's photo answers. Albums and photos that lack a
// field, or whose date or count does not read, are passed over.

// The albums of an album detail answer. Ok; False when it has no "entry"
// array.
QXResult ReadMixiAlbums(const QXJSONValue& document, QXWebAnswerPage& page);

// The ids of the albums in an album list answer, in order; elements without
// a string id (or with an empty one) are passed over. False when it has no
// "entry" array.
bool ReadMixiAlbumIds(const QXJSONValue& document, std::vector<std::wstring>& ids);

// The photos of a photos page and its "next" address. Ok; False when there
// is no "entry" array, or at the first element that is not an object (the
// photos before it are read).
QXResult ReadMixiPhotos(const QXJSONValue& document, QXWebAnswerPage& page);

// An unsigned decimal number (digits only) that fits an int.
bool ParseMixiCount(const std::wstring& text, int& count);
