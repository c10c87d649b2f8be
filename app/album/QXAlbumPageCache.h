#pragma once

#include "framework/core/LQXPath.h"

#include <cstdint>
#include <string>

class IQXPhotoAccount;

// The page cache: the raw answers of the photo sites, one file per page, in
//   photos folder / site / account / album folder / photos_NNNNN.dat
// where the album folder (only for a non-empty album id) is CacheFileName of
// the id, one folder per id. Page files stay until the loader clears its cache or the
// account's cache is removed.

// The album's cache folder, made when missing; false when it cannot be had.
bool GetAlbumCacheFolder(IQXPhotoAccount& account, const std::wstring& albumId, LQXPath& folder);

// "photos_" and the page number in five digits, ".dat", in the album's cache
// folder; false when the folder cannot be had.
bool GetAlbumPageFilePath(IQXPhotoAccount& account, const std::wstring& albumId, std::uint16_t page,
                          LQXPath& path);

// Whether a file name is one of a page file: "photos_" ... ".dat", case
// included.
bool IsPageFileName(const std::wstring& name);

// Deletes the page files of the folder (not of its sub-folders); errors are
// passed over.
void RemovePageFiles(const LQXPath& folder);
