/*
 * Feeds the album page's code with answers a test sets in public fields, with no disk, network or
 * thread behind them. A test fills QXFakeTileItem objects, puts them into the loader's `items`,
 * and code under test reaches them through GetItemCount and GetItem. The loader loads nothing and
 * sends no reports: its load calls return at once, and thumbnail requests are kept in
 * `thumbnailRequests` for the test to compare. Fields are read at each call, so a change made
 * halfway through a test shows in the next answer.
 */
#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotoFileBase.h"

#include <memory>
#include <string>
#include <vector>

// A photo whose files and facts the test sets: thumbnail and preview paths
// (cached when the flag says so), their sizes, the orientation, the album
// id and the dates.
class QXFakeTileItem : public QXPhotoFileBase<IQXPhotoItem> {
public:
    QXFakeTileItem() : QXPhotoFileBase<IQXPhotoItem>(LQXPath(L"/nowhere")) {}

    // Only a path: no file is made here, and GetThumbnailPath gives it with Ok even while
    // `thumbnailCached` is false.
    LQXPath thumbnail{L"/cache/thumb.jpg"};
    bool thumbnailCached = false;
    int thumbnailWidth = 0, thumbnailHeight = 0;
    // The result GetThumbnailSize returns, so that a test can play a photo whose thumbnail size is
    // not known.
    QXResult thumbnailSized = QXResult::Ok;
    LQXPath preview{L"/cache/preview.jpg"};
    bool previewCached = false;
    int previewWidth = 0, previewHeight = 0;
    int orientation = 0;
    std::wstring albumId = L"album";
    QXDateTime taken;
    QXDateTime created;

    // The assignment binds tighter than the comma, so the value is copied out first and Ok is what
    // the method returns. The one-line getters below work the same way.
    QXResult GetAlbumId(std::wstring& id) override { return id = albumId, QXResult::Ok; }
    QXResult GetTakenTime(QXDateTime& time) override { return time = taken, QXResult::Ok; }
    QXResult GetCreatedTime(QXDateTime& time) override { return time = created, QXResult::Ok; }
    QXResult GetThumbnailPath(LQXPath& path) override { return path = thumbnail, QXResult::Ok; }
    QXResult IsThumbnailCached(bool& cached) override { return cached = thumbnailCached, QXResult::Ok; }
    // Both sizes are written before the result is given, even when `thumbnailSized` is not Ok:
    // with a width of 300 and a result of False, the caller gets False and still finds 300 in its
    // variable.
    QXResult GetThumbnailSize(int& width, int& height) override {
        width = thumbnailWidth;
        height = thumbnailHeight;
        return thumbnailSized;
    }
    QXResult GetPreviewPath(LQXPath& path) override { return path = preview, QXResult::Ok; }
    QXResult IsPreviewCached(bool& cached) override { return cached = previewCached, QXResult::Ok; }
    QXResult GetPreviewSize(int& width, int& height) override {
        width = previewWidth;
        height = previewHeight;
        return QXResult::Ok;
    }
    QXResult GetOrientation(int& value) override { return value = orientation, QXResult::Ok; }

    // The methods from here on refuse and leave their output arguments untouched, so a caller
    // keeps whatever it had in them.
    QXResult GetContentUrl(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult SetContentUrl(const std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetContentPath(LQXPath&) override { return QXResult::NotImplemented; }
    QXResult GetFileSize(std::uint64_t&) override { return QXResult::NotImplemented; }
    QXResult SetFileSize(std::uint64_t) override { return QXResult::NotImplemented; }
    QXResult GetContentSize(int&, int&) override { return QXResult::NotImplemented; }
    QXResult SetContentSize(int, int) override { return QXResult::NotImplemented; }
    QXResult IsContentCached(bool&) override { return QXResult::NotImplemented; }
    QXResult CheckContent(QXShownPictureWork) override { return QXResult::NotImplemented; }
    QXResult GetCheckedContent(QXContentCheck&) override { return QXResult::NotImplemented; }
    QXResult DownloadContent() override { return QXResult::NotImplemented; }
};

// A loader over a fixed list of items; it records the thumbnail requests.
class QXFakeAlbumLoader : public IQXPhotoAlbumLoader {
public:
    // Filled by position in LoadItemThumbnails. The first three fields share a type, so changing
    // their order would swap values without a compile error.
    struct ThumbnailRequest {
        unsigned first, count, pivot;
        int delayMs;
        bool flag;
    };
    std::vector<std::shared_ptr<IQXPhotoItem>> items;
    std::vector<ThumbnailRequest> thumbnailRequests;
    bool hasNext = false;

    QXResult Reset() override { return QXResult::Ok; }
    QXResult ClearCache() override { return QXResult::Ok; }
    // The handler is dropped, so nothing is ever reported through this loader.
    QXResult SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler>) override { return QXResult::Ok; }
    QXResult RemoveHandler() override { return QXResult::Ok; }
    QXResult Load() override { return QXResult::Ok; }
    // Adds no items, even when `hasNext` is true; a test that wants a further page of photos puts
    // them into `items` itself.
    QXResult LoadNext() override { return QXResult::False; }
    QXResult HasNext(bool& value) override { return value = hasNext, QXResult::Ok; }
    QXResult GetAlbumCount(int& count) override { return count = 0, QXResult::Ok; }
    QXResult GetAlbum(unsigned, std::shared_ptr<IQXPhotoAlbum>&) override {
        return QXResult::InvalidArgument;
    }
    QXResult GetItemCount(int& count) override {
        return count = static_cast<int>(items.size()), QXResult::Ok;
    }
    QXResult GetItem(unsigned index, std::shared_ptr<IQXPhotoItem>& item) override {
        // The index is unsigned, so this one test covers every bad value: with three items 2 is
        // the last accepted, and with none even 0 is refused. `item` is then left as it was.
        if (index >= items.size())
            return QXResult::InvalidArgument;
        item = items[index];
        return QXResult::Ok;
    }
    QXResult LoadAlbumThumbnails(unsigned, unsigned) override { return QXResult::Ok; }
    QXResult LoadItemThumbnails(unsigned first, unsigned count, unsigned pivot, int delayMs,
                                bool flag) override {
        thumbnailRequests.push_back({first, count, pivot, delayMs, flag});
        return QXResult::Ok;
    }
    QXResult LoadItemContents(int, int) override { return QXResult::Ok; }
};
