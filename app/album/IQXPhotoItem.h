#pragma once

#include "app/album/IQXPhotoBase.h"
#include "app/album/QXContentCheck.h"

#include <cstdint>
#include <functional>

class QXPhotoLookWait;

// Where a photo's file stands with its first read. A local photo's file is
// first read by a look on the photo readers (QXPhotoFileLooks.h), never by
// the worker that wants it: a worker's road that reads it asks for that
// look first, and goes on with other work while it has not answered.
// Photos read otherwise (web photos) have always answered.
enum class QXFirstLook {
    Answered, // its roads may read it now
    Out,      // a look was asked for and has not answered
    NotAsked, // no look was asked for
};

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

    // Worker threads; reads no file.
    virtual QXFirstLook GetFirstLook() { return QXFirstLook::Answered; }
    // Worker threads, before a road that reads the picture's file: Ok when
    // the file has answered its first look (nothing is asked). Otherwise
    // False: a look is asked for on behalf of `wait` (or the one under way
    // joined), without waiting for it, and `answered` runs once it has
    // answered and the photo has learnt what it found (on a reader, or here
    // when it had just answered), unless `wait` withdrew the ask first. It
    // must not throw. `forPicture`: asked by the pictures' pass, whose
    // CheckContent reads the file next.
    virtual QXResult AskFirstLook(QXPhotoLookWait& wait, std::function<void()> answered,
                                  bool forPicture = false) {
        (void)wait;
        (void)answered;
        (void)forPicture;
        return QXResult::Ok;
    }
};
