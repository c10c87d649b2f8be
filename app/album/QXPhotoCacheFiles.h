#pragma once

#include "framework/core/LQXPath.h"

#include <mutex>
#include <string>

// Making the files of the photo cache. A download lands in a temporary file
// of its own beside its cache file and is published with a rename that never
// replaces a file: readers see a cache file whole or not at all, and two
// downloads of one object never share a temporary name. Only one download
// per cache file runs at a time.

// The two process-wide locks: at most one downloaded thumbnail and one
// downloaded picture are decoded and fitted at a time, which bounds the
// memory of decoded pictures.
std::mutex& ThumbnailFitMutex();
std::mutex& ContentFitMutex();

// Holds the cache file path `key` (its text without extension) for one
// download; a second holder of the same key waits until the first is gone.
class QXCacheFileClaim {
public:
    explicit QXCacheFileClaim(std::wstring key);
    ~QXCacheFileClaim();
    QXCacheFileClaim(const QXCacheFileClaim&) = delete;
    QXCacheFileClaim& operator=(const QXCacheFileClaim&) = delete;

private:
    std::wstring m_key;
};

// A name in the folder of `base` that no other download of this process
// uses: the tag, the process id and a per-process counter, with no dot.
// Its length does not depend on the base's name.
LQXPath MakeUniqueSiblingPath(const LQXPath& base, const wchar_t* tag);

// Renames `from` to `to` unless something is at `to` already (then false
// and `from` stays).
bool PublishFileNoReplace(const LQXPath& from, const LQXPath& to);

// Makes the cache file `target` (a path without extension) from the picture
// file `downloaded`, whose extension (without the dot) is `extension`: a
// picture whose longer side is at most `bound`, whose data fills its file
// (QXPictureFile::KeepsAsItIs: every frame of an animation, a tail of at
// most kQXPictureTailSlack, a file within kQXCacheCopyCeiling) and that a
// browser shows as the program does (a JPEG whole and not in the colours of
// print) is published as it is; any other is decoded (turned upright by its
// EXIF orientation), fitted into bound x bound (a smaller one keeps its
// size) and written under `fitMutex` (a GIF is written as PNG), no larger
// than CacheFileByteBound.
// On success `target` and `extension` name the published file. `downloaded`
// is consumed either way (published or deleted).
bool StoreDownloadedPicture(const LQXPath& downloaded, LQXPath& target, std::wstring& extension, int bound,
                            std::mutex& fitMutex);

// Takes the picture file `file` (which stays where it is) into the cache
// file `target` as DownloadPictureToCache takes a download: its kind from its
// first bytes, fitted when larger than `bound`, and copied (through the one
// descriptor it is opened with) only as StoreDownloadedPicture publishes one
// as it is. True when the file was made.
bool StorePictureFileToCache(const LQXPath& file, LQXPath& target, std::wstring& extension, int bound,
                             std::mutex& fitMutex);

// Downloads `url` into the cache file `target` (a path without extension)
// through StoreDownloadedPicture. True when the file was made; `target` and
// `extension` then name it. With `publicAddressesOnly` the download reaches
// no loopback or local-network address (DownloadImageFile).
bool DownloadPictureToCache(const std::wstring& url, LQXPath& target, std::wstring& extension, int bound,
                            std::mutex& fitMutex, bool publicAddressesOnly);
