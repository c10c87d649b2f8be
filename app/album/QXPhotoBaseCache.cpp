/*
 * Maps a photo's account, album and id to files in the disk cache, and fills and looks up its
 * thumbnail there. Paths are first built without an extension, because the picture's type is known
 * only once a file is found or stored. Probing, downloading and storing then record that extension
 * in the base record, and GetThumbnailPath rebuilds the full path from it. A photo therefore needs
 * its account and id set before its thumbnail can be cached.
 */
#include "app/album/QXPhotoBaseCache.h"

#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoAddressPolicy.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotosFolder.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/IQXDirectoryService.h"

namespace {

// The longer side of a thumbnail in the cache.
constexpr int kThumbnailBound = 300;

} // namespace

QXResult QXPhotoBaseCache::GetCacheFolder(LQXPath& folder) {
    std::shared_ptr<IQXPhotoAccount> account;
    (void)GetAccount(account); // always Ok
    LQXPath built;
    if (!account || GetAccountCacheFolder(*account, built) != QXResult::Ok)
        return QXResult::False;
    std::wstring albumId;
    (void)GetAlbumId(albumId); // always Ok
    // Without an album id the account's own folder serves as the cache folder.
    if (!albumId.empty() && !built.Append(CacheFileName(albumId)))
        return QXResult::False;
    folder = built;
    return MakeFolder(folder) ? QXResult::Ok : QXResult::False;
}

// Builds account folder, album, kind folder, bucket and id in that order, with no extension yet.
// The path is written only on success.
QXResult QXPhotoBaseCache::GetCacheFilePath(QXCacheKind kind, LQXPath& path) {
    std::wstring id, bucket;
    (void)GetId(id); // always Ok
    if (id.empty() || !CacheBucketName(id, bucket))
        return QXResult::False;
    LQXPath built;
    if (GetCacheFolder(built) != QXResult::Ok)
        return QXResult::False;
    // The folder is made before the file name is appended, so that callers can write to the path
    // at once.
    if (!built.Append(CacheKindFolderName(kind)) || !built.Append(bucket) || !MakeFolder(built) ||
        !built.Append(CacheFileName(id)))
        return QXResult::False;
    path = built;
    return QXResult::Ok;
}

// Gives Ok even when no path can be built; that case counts as nothing found. If files with
// several extensions exist, the first in kCacheProbeExtensions wins.
QXResult QXPhotoBaseCache::ProbeCacheFile(QXCacheKind kind, bool& found, std::wstring& extension) {
    extension.clear();
    found = false;
    LQXPath base;
    if (GetCacheFilePath(kind, base) != QXResult::Ok)
        return QXResult::Ok;
    for (const wchar_t* candidate : kCacheProbeExtensions) {
        LQXPath path = base;
        if (path.ReplaceExtension(candidate) && path.Exists()) {
            found = true;
            extension = candidate;
            break;
        }
    }
    return QXResult::Ok;
}

QXResult QXPhotoBaseCache::GetCacheFilePathWithExtension(QXCacheKind kind, const std::wstring& extension,
                                                         LQXPath& path) {
    if (extension.empty()) {
        (void)path.Clear(); // an empty path says "no file known"
        return QXResult::Ok;
    }
    QXResult result = GetCacheFilePath(kind, path);
    if (result != QXResult::Ok)
        return result;
    return path.ReplaceExtension(extension) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoBaseCache::GetThumbnailPath(LQXPath& path) {
    return GetCacheFilePathWithExtension(QXCacheKind::Thumbnail, GetThumbnailExtension(), path);
}

QXResult QXPhotoBaseCache::GetThumbnailSize(int& width, int& height) {
    return m_thumbnailSize.GetSize(width, height, [this](LQXPath& path) {
        (void)GetThumbnailPath(path); // an empty path leaves the size unknown
    });
}

QXResult QXPhotoBaseCache::SetThumbnailSize(int width, int height) {
    return m_thumbnailSize.SetSize(width, height);
}

// Also refreshes the recorded extension: a hit on "png" makes GetThumbnailPath end in it, while a
// miss clears it and so makes that path empty.
QXResult QXPhotoBaseCache::IsThumbnailCached(bool& cached) {
    std::wstring extension;
    QXResult result = ProbeCacheFile(QXCacheKind::Thumbnail, cached, extension);
    SetThumbnailExtension(extension);
    return result;
}

QXResult QXPhotoBaseCache::DownloadThumbnail() {
    return DownloadThumbnailAs(QXAnsweredDownload::Thumbnail);
}

// NotFound means the photo has no thumbnail URL; False means that the path or the download failed.
// The recorded extension changes only on success, so a failed download keeps the earlier one.
QXResult QXPhotoBaseCache::DownloadThumbnailAs(QXAnsweredDownload download) {
    std::wstring url;
    (void)GetThumbnailUrl(url); // always Ok
    if (url.empty())
        return QXResult::NotFound;
    LQXPath target;
    if (GetCacheFilePath(QXCacheKind::Thumbnail, target) != QXResult::Ok)
        return QXResult::False;
    std::shared_ptr<IQXPhotoAccount> account;
    (void)GetAccount(account); // always Ok; there is one, or there would be no target
    std::wstring extension;
    if (!account || !DownloadPictureToCache(url, target, extension, kThumbnailBound, ThumbnailFitMutex(),
                                            KeepsToPublicAddresses(download, *account)))
        return QXResult::False;
    SetThumbnailExtension(extension);
    return QXResult::Ok;
}

// Takes the thumbnail from a local file instead of the URL, with the same target, size bound and
// mutex as a download.
QXResult QXPhotoBaseCache::StoreThumbnailFile(const LQXPath& file) {
    LQXPath target;
    std::wstring extension;
    if (GetCacheFilePath(QXCacheKind::Thumbnail, target) != QXResult::Ok ||
        !StorePictureFileToCache(file, target, extension, kThumbnailBound, ThumbnailFitMutex()))
        return QXResult::False;
    SetThumbnailExtension(extension);
    return QXResult::Ok;
}

QXResult QXPhotoBaseCache::GetPreviewPath(LQXPath& path) {
    (void)path.Clear(); // web objects have no preview
    return QXResult::NotImplemented;
}

// Answers Ok with false, where the base class gives NotImplemented, so callers get a definite no.
QXResult QXPhotoBaseCache::IsPreviewCached(bool& cached) {
    cached = false;
    return QXResult::Ok;
}

QXResult QXPhotoBaseCache::GetOrientation(int& orientation) {
    orientation = 0;
    return QXResult::Ok;
}
