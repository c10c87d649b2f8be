/*
 * Load, LoadNext and the two item requests do no work of their own: each is written into `calls`
 * and answered at once. Photos appear when the test calls AddItems, which appends the stub items
 * first and then tells the handler on the test's own thread, so control runs from the test into
 * the handler, which can call straight back into GetItem. The handler is held weakly, so whoever
 * sets it must keep it alive. The loader itself must be owned by a shared_ptr, because it hands
 * itself to the handler.
 */
#pragma once

// An album loader the test feeds by hand (items, previews, pictures, more
// pages) and that writes down what the slideshow asks of it; a photo
// service that finds one account holding it.

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/testing/QXOneAccountPhotoService.h"

#include <memory>
#include <string>
#include <vector>

namespace slideshowtest {

// A photo whose files and texts the test sets.
class StubItem final : public QXPhotoItemCache {
public:
    QXResult GetThumbnailPath(LQXPath& path) override {
        // With no thumbnail set the answer is False and the caller's path is left as it was.
        if (thumbnail.GetPath().empty())
            return QXResult::False;
        path = thumbnail;
        return QXResult::Ok;
    }
    QXResult GetThumbnailSize(int& w, int& h) override {
        w = 4;
        h = 3;
        return QXResult::Ok;
    }
    QXResult GetContentSize(int& w, int& h) override {
        // The default width of 0 stands for a size that is not known. Only the width is looked at,
        // so a test that sets it must set the height too.
        if (width <= 0)
            return QXResult::False;
        w = width;
        h = height;
        return QXResult::Ok;
    }
    QXResult IsContentCached(bool& cached) override {
        // Cached means that a content path is set; the disk is not looked at. GetContentPath
        // answers Ok even with an empty path, so this call is the one that tells the two cases
        // apart.
        cached = !content.GetPath().empty();
        return QXResult::Ok;
    }
    QXResult GetContentPath(LQXPath& path) override {
        path = content;
        return QXResult::Ok;
    }
    QXResult GetDescription(std::wstring& text) override {
        text = description;
        return QXResult::Ok;
    }

    LQXPath thumbnail;
    LQXPath content;
    int width = 0;
    int height = 0;
    std::wstring description;
};

class FakeAlbumLoader final : public IQXPhotoAlbumLoader,
                              public std::enable_shared_from_this<FakeAlbumLoader> {
public:
    QXResult Reset() override { return QXResult::Ok; }
    QXResult ClearCache() override { return QXResult::Ok; }
    QXResult SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler> h) override {
        // A null handler is refused before anything changes: the earlier handler stays and no call
        // is written down.
        if (!h)
            return QXResult::InvalidArgument;
        handler = h;
        calls.push_back("handler");
        return QXResult::Ok;
    }
    QXResult RemoveHandler() override {
        handler.reset();
        calls.push_back("unhandler");
        return QXResult::Ok;
    }
    QXResult Load() override {
        calls.push_back("load");
        return QXResult::Ok;
    }
    QXResult LoadNext() override {
        calls.push_back("next");
        // The answer follows `hasNext`, which stays as the test set it; new photos come only from
        // a later AddItems.
        return hasNext ? QXResult::Ok : QXResult::False;
    }
    QXResult HasNext(bool& value) override {
        value = hasNext;
        return QXResult::Ok;
    }
    QXResult GetAlbumCount(int& count) override {
        count = 0;
        return QXResult::Ok;
    }
    QXResult GetAlbum(unsigned, std::shared_ptr<IQXPhotoAlbum>&) override {
        return QXResult::InvalidArgument;
    }
    QXResult GetItemCount(int& count) override {
        count = static_cast<int>(items.size());
        return QXResult::Ok;
    }
    QXResult GetItem(unsigned index, std::shared_ptr<IQXPhotoItem>& item) override {
        if (index >= items.size())
            return QXResult::InvalidArgument;
        item = items[index];
        return QXResult::Ok;
    }
    QXResult LoadAlbumThumbnails(unsigned, unsigned) override { return QXResult::InvalidArgument; }
    QXResult LoadItemThumbnails(unsigned first, unsigned count, unsigned pivot, int delayMs, bool) override {
        // Written down before the range check, so refused requests show as well. Five photos from
        // index 0 with pivot 2 and a delay of 100 read "thumbnails 0+5 from 2 pause 100".
        calls.push_back("thumbnails " + std::to_string(first) + "+" + std::to_string(count) + " from " +
                        std::to_string(pivot) + " pause " + std::to_string(delayMs));
        // The range must lie within the listed photos: with 10 items, 8+2 is accepted and 8+3 is
        // refused.
        return first + count <= items.size() ? QXResult::Ok : QXResult::InvalidArgument;
    }
    QXResult LoadItemContents(int index, int radius) override {
        calls.push_back("contents " + std::to_string(index) + " r" + std::to_string(radius));
        return QXResult::Ok;
    }

    // Lists `count` more photos (thumbnails from `thumbnailOf(i)`) and tells
    // the handler.
    template <class ThumbnailOf> void AddItems(int count, ThumbnailOf thumbnailOf) {
        // Numbering goes on from what is already listed: with 3 items and a count of 2, the new
        // ones are 3 and 4 and the handler hears (3, 2).
        const int first = static_cast<int>(items.size());
        for (int i = first; i < first + count; ++i) {
            auto item = std::make_shared<StubItem>();
            item->thumbnail = thumbnailOf(i);
            item->description = L"photo\n" + std::to_wstring(i);
            items.push_back(item);
        }
        // The items are in the list by now, so the handler can fetch them during the call. Without
        // a live handler they are still listed, but nobody is told.
        if (auto h = handler.lock())
            (void)h->OnItemsAdded(first, count, shared_from_this()); // answers are not looked at
    }
    void Preview(int index) {
        if (auto h = handler.lock())
            (void)h->OnItemPreviewLoaded(index, shared_from_this()); // as above
    }
    // Leaves `calls` empty, so the next Take returns only what was asked since this one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    std::vector<std::shared_ptr<StubItem>> items;
    bool hasNext = false;
    std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler;
    std::vector<std::string> calls;
};

// A photo service holding one account "Folder" / "me" whose album "album" is
// the loader.
inline std::shared_ptr<QXOneAccountPhotoService>
MakeOneAccountPhotoService(std::shared_ptr<IQXPhotoAlbumLoader> loader) {
    auto account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    account->SetAlbumLoader(L"album", std::move(loader));
    return std::make_shared<QXOneAccountPhotoService>(std::move(account), L"Folder");
}

} // namespace slideshowtest
