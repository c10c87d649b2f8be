#pragma once

#include "app/album/QXImageFileSize.h"
#include "app/album/QXPhotoAddressPolicy.h"
#include "app/album/QXPhotoBase.h"
#include "app/album/QXPhotoCachePaths.h"

// A web photo object's record with its place in the photo cache: the cache
// folder, the thumbnail file (probed, downloaded and fitted to 300 pixels)
// and its size. Web objects have no preview and no orientation. The cache
// operations run on workers while pages probe and read paths on the UI
// thread.
class QXPhotoBaseCache : public QXPhotoBase {
public:
    // False without an account (out untouched). Otherwise the photos
    // folder, the account's relative folder and, for a non-empty album id,
    // the album's safe name; made when missing; Ok when it exists.
    QXResult GetCacheFolder(LQXPath& folder) override;
    // The cache file path of the thumbnail with its known extension; an
    // empty path while none is known.
    QXResult GetThumbnailPath(LQXPath& path) override;
    QXResult GetThumbnailSize(int& width, int& height) override;
    QXResult SetThumbnailSize(int width, int height) override;
    // Probes the cache and keeps the extension found (or none).
    QXResult IsThumbnailCached(bool& cached) override;
    // NotFound without a thumbnail URL; Ok when the thumbnail file was
    // made, else False. An item's thumbnail.
    QXResult DownloadThumbnail() override;
    // The same for the road `download` (an item's thumbnail, an album's
    // cover).
    QXResult DownloadThumbnailAs(QXAnsweredDownload download);
    // Takes a picture file that was fetched some other way into the cache
    // as the thumbnail; Ok when made, else False.
    QXResult StoreThumbnailFile(const LQXPath& file);
    QXResult GetPreviewPath(LQXPath& path) override;
    QXResult GetPreviewSize(int& width, int& height) override { return QXResult::NotImplemented; }
    QXResult SetPreviewSize(int width, int height) override { return QXResult::NotImplemented; }
    QXResult IsPreviewCached(bool& cached) override;
    QXResult CreatePreview() override { return QXResult::Ok; }
    QXResult GetOrientation(int& orientation) override;

    // The cache file path of the kind without extension; the kind and
    // bucket folders are made when missing. False without an account, an
    // empty id or when the folders cannot be made.
    QXResult GetCacheFilePath(QXCacheKind kind, LQXPath& path);
    // Tries the probe extensions in order; `extension` is the first found,
    // or empty. Ok.
    QXResult ProbeCacheFile(QXCacheKind kind, bool& found, std::wstring& extension);
    // The cache file path of the kind with `extension`, or an empty path for
    // an empty extension.
    QXResult GetCacheFilePathWithExtension(QXCacheKind kind, const std::wstring& extension, LQXPath& path);

private:
    ImageFileSize m_thumbnailSize;
};
