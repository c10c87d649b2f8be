#pragma once

#include "app/album/IQXPhotoItem.h"
#include "app/album/LQXExif.h"
#include "app/album/QXPhotoFileBase.h"
#include "framework/core/QXWorkOutcome.h"

#include <atomic>
#include <mutex>

// A picture file below a local account's root folder, read where it lies.
// Its id and album id are its path and its folder relative to the root
// folder; its date and orientation come from its EXIF data (read once);
// its thumbnail mirrors the account's tree under the photos folder:
//   photos / site / account / relative path of the file
// and its preview (the EXIF thumbnail of a JPEG) lies in the same tree under
// the photos folder's local preview folder.
class QXPhotoItemFile : public QXPhotoFileBase<IQXPhotoItem> {
public:
    explicit QXPhotoItemFile(LQXPath file) : QXPhotoFileBase(std::move(file)) {}

    QXResult GetAlbumId(std::wstring& id) override;
    QXResult GetId(std::wstring& id) override;
    QXResult GetTitle(std::wstring& title) override;
    QXResult GetDescription(std::wstring& text) override;
    QXResult GetLinkUrl(std::wstring& url) override;
    // EXIF date taken, else the file's last-write time (UTC); kept after the
    // first success. False when neither is known.
    QXResult GetTakenTime(QXDateTime& time) override;
    // The mirrored thumbnail file; once the file has given no thumbnail
    // (DownloadThumbnail), the theme's fallback picture while no thumbnail
    // file is there.
    QXResult GetThumbnailPath(LQXPath& path) override;
    QXResult IsThumbnailCached(bool& cached) override;
    // Makes the thumbnail once: Ok when made here, False when it exists or
    // cannot be made (a file that is there but gives no picture then shows
    // the fallback picture).
    QXResult DownloadThumbnail() override;
    QXResult GetPreviewPath(LQXPath& path) override;
    QXResult GetPreviewSize(int& width, int& height) override;
    QXResult SetPreviewSize(int width, int height) override;
    QXResult IsPreviewCached(bool& cached) override;
    // Writes the EXIF thumbnail, when there is one, as the preview; Ok.
    QXResult CreatePreview() override;
    QXResult GetOrientation(int& orientation) override;

    QXResult GetContentUrl(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetContentUrl(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetContentPath(LQXPath& path) override;
    // NotFound when the file is gone.
    QXResult GetFileSize(std::uint64_t& size) override;
    QXResult SetFileSize(std::uint64_t) override { return QXResult::NotImplemented; }
    QXResult GetContentSize(int& width, int& height) override;
    QXResult SetContentSize(int width, int height) override;
    QXResult IsContentCached(bool& cached) override;
    QXResult DownloadContent() override { return QXResult::NotImplemented; }
    QXResult CheckContent() override;
    QXResult GetCheckedContent(QXContentCheck& check) override;

    // The EXIF data of a JPEG file, read at most once; empty for other
    // files or when the file has none. Ok.
    QXResult GetExif(std::shared_ptr<LQXExif>& exif);

private:
    // Photos folder (or the preview folder below it), the account's relative
    // folder and the relative text of the file; its parent is made.
    QXResult GetMirrorPath(bool preview, LQXPath& path);

    // Set when the file gave no thumbnail: the thumbnail path is then the
    // fallback picture until a thumbnail file exists.
    std::atomic<bool> m_cannotBeShown{false};
    std::mutex m_lock; // the EXIF data and the taken time
    bool m_exifRead = false;
    std::shared_ptr<LQXExif> m_exif;
    QXDateTime m_takenTime;
    ImageFileSize m_previewSize;
    ImageFileSize m_contentSize;
    QXContentCheckRecord m_contentCheck;
};

// Makes the thumbnail file of a local picture unless one exists: the JPEG
// writer for .jpg and .jpeg files, the image library for others. The file
// appears whole or not at all. True when made here.
bool MakeLocalThumbnail(const LQXPath& source, const LQXPath& thumbnail);
// The same, telling a file that gives no thumbnail (Failed) from work that
// was stopped (Stopped).
QXWorkOutcome WriteLocalThumbnail(const LQXPath& source, const LQXPath& thumbnail);
