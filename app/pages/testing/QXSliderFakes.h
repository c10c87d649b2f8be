/*
 * Runs the real slider view on scripted data. SliderBuilder turns a parameter string into a
 * QXPhotoSliderView; ScriptedAlbumLoader hands out photos by index and writes the requests it gets
 * into `calls` as text, in order, without loading anything. The test plays the loader's part: it
 * changes a photo with CacheContent and reaches the registered handler through the loader's
 * `handler`. Each FakePhoto holds its own copy of its PhotoSetup, so changing the setup afterwards
 * does not change the photo.
 */
#pragma once

// Stand-ins for the photo slider's tests: photos whose cached files and
// sizes the test sets, an album loader that holds given photos and notes
// every request (their photo service is QXOneAccountPhotoService), and the
// slider's view builder.

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/testing/QXOneAccountPhotoService.h"
#include "app/pages/QXPhotoSliderView.h"
#include "app/pages/QXViewArguments.h"
#include "framework/core/QXActionFields.h"
#include "framework/view/IQXViewBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace slidertest {

// A photo: which pictures are cached, where and how large.
struct PhotoSetup {
    bool thumbnail = true;
    bool preview = false;
    bool content = false;
    int thumbWidth = 300, thumbHeight = 200;
    int previewWidth = 160, previewHeight = 120;
    // When false, GetContentSize returns False and the two sizes below are not given out.
    bool contentSized = true; // GetContentSize answers
    int contentWidth = 3000, contentHeight = 2000;
    // The three picture paths are this folder plus a fixed name, such as /photos/a/thumb.jpg.
    // Photos left with the default share the same paths, so a test that must tell them apart by
    // path gives each its own folder.
    std::wstring folder = L"/photos/a";
    std::wstring description;
    int orientation = 0;
};

// Its picture is looked at as the contents loader looks at it before a
// report: when made and when the picture arrives.
class FakePhoto final : public QXPhotoItemCache {
public:
    explicit FakePhoto(PhotoSetup setup) : m_setup(std::move(setup)) {
        (void)FakePhoto::CheckContent(QXShownPictureWork::Make); // always Ok
    }
    QXResult IsThumbnailCached(bool& cached) override { return Set(cached, m_setup.thumbnail); }
    QXResult GetThumbnailPath(LQXPath& path) override {
        path = LQXPath(m_setup.folder + L"/thumb.jpg");
        return QXResult::Ok;
    }
    QXResult GetThumbnailSize(int& width, int& height) override {
        width = m_setup.thumbWidth;
        height = m_setup.thumbHeight;
        return QXResult::Ok;
    }
    QXResult IsPreviewCached(bool& cached) override { return Set(cached, m_setup.preview); }
    QXResult GetPreviewPath(LQXPath& path) override {
        path = LQXPath(m_setup.folder + L"/preview.jpg");
        return QXResult::Ok;
    }
    QXResult GetPreviewSize(int& width, int& height) override {
        width = m_setup.previewWidth;
        height = m_setup.previewHeight;
        return QXResult::Ok;
    }
    QXResult IsContentCached(bool& cached) override { return Set(cached, m_setup.content); }
    QXResult GetContentPath(LQXPath& path) override {
        path = LQXPath(m_setup.folder + L"/content.jpg");
        return QXResult::Ok;
    }
    QXResult GetContentSize(int& width, int& height) override {
        // Returns before writing, so the caller's width and height keep their old values.
        if (!m_setup.contentSized)
            return QXResult::False;
        width = m_setup.contentWidth;
        height = m_setup.contentHeight;
        return QXResult::Ok;
    }
    QXResult GetDescription(std::wstring& text) override {
        text = m_setup.description;
        return QXResult::Ok;
    }
    QXResult GetOrientation(int& orientation) override {
        orientation = m_setup.orientation;
        return QXResult::Ok;
    }
    // The picture arrives.
    void CacheContent() {
        // The flag is set before the check, so that the check already finds the content cached.
        // The handler is not told; that is left to the test.
        m_setup.content = true;
        (void)CheckContent(QXShownPictureWork::Make); // always Ok
    }

private:
    static QXResult Set(bool& out, bool value) {
        out = value;
        return QXResult::Ok;
    }
    PhotoSetup m_setup;
};

// Holds the photos it is given; every request is noted in `calls`.
class ScriptedAlbumLoader final : public IQXPhotoAlbumLoader {
public:
    QXResult Reset() override { return Note("Reset"); }
    QXResult ClearCache() override { return Note("ClearCache"); }
    QXResult SetHandler(std::shared_ptr<IQXPhotoAlbumLoaderHandler> h) override {
        // Kept as a weak pointer, so the loader does not keep the handler alive. A test has to
        // lock it and gets null once the handler is gone or removed.
        handler = h;
        return Note("SetHandler");
    }
    QXResult RemoveHandler() override {
        handler.reset();
        return Note("RemoveHandler");
    }
    QXResult Load() override { return Note("Load"); }
    // Noted and answered with Ok, but `items` does not grow and `hasNext` stays as the test set
    // it.
    QXResult LoadNext() override { return Note("LoadNext"); }
    QXResult HasNext(bool& has) override {
        has = hasNext;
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
        // A null entry is refused like an index past the end, yet GetItemCount still counts it.
        // With three entries and a null at 1, the count is 3 and GetItem(1) gives InvalidArgument:
        // a photo that is known but cannot be had.
        if (index >= items.size() || !items[index])
            return QXResult::InvalidArgument;
        item = items[index];
        return QXResult::Ok;
    }
    QXResult LoadAlbumThumbnails(unsigned, unsigned) override { return QXResult::InvalidArgument; }
    // The text has no spaces and leaves out the last argument: first 0, count 10, pivot 3 and
    // delay 200 give "LoadItemThumbnails(0,10,3,200)". Tests compare with this exact form.
    QXResult LoadItemThumbnails(unsigned first, unsigned count, unsigned pivot, int delayMs, bool) override {
        return Note("LoadItemThumbnails(" + std::to_string(first) + "," + std::to_string(count) + "," +
                    std::to_string(pivot) + "," + std::to_string(delayMs) + ")");
    }
    QXResult LoadItemContents(int index, int radius) override {
        return Note("LoadItemContents(" + std::to_string(index) + "," + std::to_string(radius) + ")");
    }

    // Plain photos with thumbnails up to `count`; none of their pictures.
    void Fill(std::size_t count) {
        // Entries already there are kept and counted: with two photos, Fill(5) adds three and
        // Fill(1) adds none. A test can thus place special photos first and fill up behind them.
        while (items.size() < count)
            items.push_back(std::make_shared<FakePhoto>(PhotoSetup{}));
    }

    std::vector<std::shared_ptr<IQXPhotoItem>> items;
    bool hasNext = false;
    std::weak_ptr<IQXPhotoAlbumLoaderHandler> handler;
    // Holds resets, cache clears, handler changes and load requests. The getters and the refused
    // LoadAlbumThumbnails leave no entry here.
    std::vector<std::string> calls;

private:
    QXResult Note(std::string call) {
        calls.push_back(std::move(call));
        return QXResult::Ok;
    }
};

// Makes the slider for "<site>|<account>|<album>[|index]", refusing what
// the program's builder refuses.
class SliderBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override {
        name = L"PhotoSlider";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
        QXSlideViewArguments arguments;
        // On parameters that do not parse, no slider is made and `view` is left as it was.
        if (ParseSlideViewArguments(parameters, arguments) != QXResult::Ok)
            return QXResult::InvalidArgument;
        view = std::make_shared<QXPhotoSliderView>(arguments.siteName, arguments.accountName,
                                                   arguments.albumId, arguments.startIndex);
        return QXResult::Ok;
    }
};

} // namespace slidertest
