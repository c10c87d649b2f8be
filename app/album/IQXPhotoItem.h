#pragma once

#include "app/album/IQXPhotoBase.h"
#include "app/album/QXContentCheck.h"

#include <cstdint>

// A photo: a photo object with its picture (the content), fitted to the
// largest monitor once cached.
class IQXPhotoItem : public IQXPhotoBase {
public:
    virtual QXResult GetContentUrl(std::wstring& url) = 0;
    virtual QXResult SetContentUrl(const std::wstring& url) = 0;
    virtual QXResult GetContentPath(LQXPath& path) = 0;
    // Bytes.
    virtual QXResult GetFileSize(std::uint64_t& size) = 0;
    virtual QXResult SetFileSize(std::uint64_t size) = 0;
    virtual QXResult GetContentSize(int& width, int& height) = 0;
    virtual QXResult SetContentSize(int width, int height) = 0;
    virtual QXResult IsContentCached(bool& cached) = 0;
    virtual QXResult DownloadContent() = 0;
    // Worker threads: looks at the picture's file and keeps what it gives
    // (CheckPhotoContent); `work` tells whether a shown picture is made.
    // Ok.
    virtual QXResult CheckContent(QXShownPictureWork work) = 0;
    // What the last CheckContent found; reads no file. Ok.
    virtual QXResult GetCheckedContent(QXContentCheck& check) = 0;
};
