#pragma once

#include "app/album/IQXPhotoItem.h"
#include "app/album/QXPhotoBaseHolder.h"

#include <mutex>

// A photo of a web service: its thumbnail and its picture (fitted to the
// largest monitor) lie in the photo cache. Subclasses may work out the
// thumbnail URL themselves (GetThumbnailUrl) before a download.
class QXPhotoItemCache : public QXPhotoBaseHolder<IQXPhotoItem> {
public:
    // Asks GetThumbnailUrl of the object itself; False when that fails,
    // else the held object's download.
    QXResult DownloadThumbnail() override;

    QXResult GetContentUrl(std::wstring& url) override;
    QXResult SetContentUrl(const std::wstring& url) override;
    // The cache file path of the picture with its known extension; empty
    // while none is known.
    QXResult GetContentPath(LQXPath& path) override;
    QXResult GetFileSize(std::uint64_t& size) override;
    QXResult SetFileSize(std::uint64_t size) override;
    QXResult GetContentSize(int& width, int& height) override;
    // Stores the size the picture will have once cached (FitSizeToScreen
    // with the largest monitor dimension).
    QXResult SetContentSize(int width, int height) override;
    // Probes the cache and keeps the extension found (or none).
    QXResult IsContentCached(bool& cached) override;
    // Ok when the picture file was made (False for an empty URL).
    QXResult DownloadContent() override;
    // Takes a picture file that was fetched some other way into the cache
    // as the picture; Ok when made, else False.
    QXResult StoreContentFile(const LQXPath& file);
    // Looks at the picture file (CheckPhotoContent); its shown picture,
    // when it needs one, lies at GetShownPicturePath. Ok.
    QXResult CheckContent(QXShownPictureWork work) override;
    QXResult GetCheckedContent(QXContentCheck& check) override;
    // The place of the program's own decode of the picture when the pages
    // are not handed the file as it is (CheckPhotoContent): beside the
    // picture's cache file, its path without extension and
    // kQXShownPictureSuffix, which no cache file name has. False without
    // an account or an id; the folders are made.
    QXResult GetShownPicturePath(LQXPath& path);

private:
    std::wstring GetContentExtension() const;
    void SetContentExtension(const std::wstring& extension);

    mutable std::mutex m_lock;
    std::wstring m_contentUrl;
    std::wstring m_contentExtension;
    std::uint64_t m_fileSize = 0;
    ImageFileSize m_contentSize;
    QXContentCheckRecord m_contentCheck;
};
