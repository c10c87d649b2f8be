#pragma once

#include "app/album/QXPhotoAlbumPreferenceKeys.h"

#include <cstdint>

// The album page's preferences. Each reader starts from 0 as the value read
// (what stands when the preference cannot be read) and gives its fallback
// for a value outside its range; values compare as unsigned, so a negative
// one is out of range.

inline constexpr const wchar_t* kPhotoAlbumLandscapeSizeKey =
    L"glimmerBox.qxPhotoAlbum.landscape.thumbnailSize";
inline constexpr const wchar_t* kPhotoAlbumPortraitSizeKey =
    L"glimmerBox.qxPhotoAlbum.portrait.thumbnailSize";

// Date grouping: 0 one group for all dated photos, 1 by day, 2 by month,
// 3 by year; 1 for a value outside 0 to 3.
void GetPhotoAlbumAutoFilterKind(std::uint32_t& kind);
// 1: latest group first (where the site allows it); 0 for a value outside
// 0 to 1. Returns the value read, whatever its range.
std::int32_t GetPhotoAlbumAutoFilterOrder(std::uint32_t& order);
// The order in which the album loader delivers photos: 0 the site's, 1 by
// title, 2 by date taken, 3 by file size; 0 outside 0 to 3.
void GetPhotoAlbumSortKind(std::uint32_t& kind);
// 1: descending; 0 outside 0 to 1.
void GetPhotoAlbumSortOrder(std::uint32_t& order);

// Whether the date groups go latest first: only where the site lets the
// user change the order and the order preference is 1.
bool IsGroupOrderLatestFirst(bool siteCanChangeOrder, std::uint32_t order);
// The order flag the page script gets for a batch: a site that does not
// let the user change the order counts as order 1.
bool IsGroupOrderAscendingForPage(bool siteCanChangeOrder, std::uint32_t order);

// The tile-size preference of a display orientation: landscape for 0 and 2,
// portrait for 1 and 3, none (null) for any other value.
const wchar_t* GetThumbnailSizePreferenceKey(std::int32_t displayOrientation);
