#pragma once

#include "app/album/IQXPhotoAlbumDataLoader.h"

#include <cstdint>

// How the photos of an album are ordered (the album sort preferences).
enum class QXPhotoSortKind : std::int32_t { SiteOrder = 0, Title = 1, Date = 2, FileSize = 3 };

// Reads a preference value: 0 to 3, anything else is the site's order.
QXPhotoSortKind ToPhotoSortKind(std::int32_t value);

// Sorts `items` in place. Each item's key (title as UTF-16 code units, taken
// time or else created time, file size) is read once before the sort, so a
// getter that reads a file, or an object that changes meanwhile, cannot
// upset the ordering. Items without a date sort after every dated item when
// ascending and before them when descending. Items with equal keys may end
// in any order. SiteOrder leaves the list untouched.
void SortPhotoItems(QXPhotoItemList& items, QXPhotoSortKind kind, bool descending);
