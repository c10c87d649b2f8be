#pragma once

// The keys of the album page's preferences: the page reads and sets them
// (app/pages/QXPhotoAlbumPreferences.h), and the album loaders read how the
// page sorts and groups photos from them.
inline constexpr const wchar_t* kPhotoAlbumAutoFilterKindKey = L"glimmerBox.qxPhotoAlbum.autoFilter.kind";
inline constexpr const wchar_t* kPhotoAlbumAutoFilterOrderKey = L"glimmerBox.qxPhotoAlbum.autoFilter.order";
inline constexpr const wchar_t* kPhotoAlbumSortKindKey = L"glimmerBox.qxPhotoAlbum.sort.kind";
inline constexpr const wchar_t* kPhotoAlbumSortOrderKey = L"glimmerBox.qxPhotoAlbum.sort.order";
