#pragma once

#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/album/PhotoAlbumLoaderThreadManager.h"
#include "app/slideshow/QXCVMainLoopView.h"
#include "app/slideshow/SlideshowMainLoop.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Plays the photos of one album of one account on a canvas, from a chosen
// photo on. The album loader hands the items over; the view keeps a slide
// per item, asks for the pictures it will need next, and starts the playback
// loop once the start photo and the one after it can be shown. It pauses
// (frames and loader threads) while hidden or while the application is
// suspended, keeps the display awake when the user asked for that, and a
// left click in full screen shows or hides the bars.
//
// UI thread, except the frame operations (OnMainLoop*, OnFrameUpdated) that
// run on the frame thread; the two share the slide list under its lock and
// the loop as SlideshowMainLoop describes.
class QXPhotoSlideshowView final : public QXCVMainLoopView,
                                   public SlideshowMainLoopHandler,
                                   public IQXShowingPhotoItem,
                                   public IQXPhotoAlbumLoaderHandler,
                                   public EQXToolbar,
                                   public EQXApplication,
                                   public EQXApplicationMotion {
public:
    QXPhotoSlideshowView(std::wstring siteName, std::wstring accountName, std::wstring albumId,
                         std::int32_t startIndex, std::shared_ptr<IQXFrameClock> clock = nullptr);

    // IQXView
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    QXResult Destroy(QXViewCompletion completion) override;
    QXResult GetViewString(std::wstring& viewName) override;
    // The bars are not brought back when the slideshow becomes active.
    QXResult Activate(bool& showBarsInFullScreen) override;
    // Section 1: the one button that stops the slideshow.
    QXResult GetToolbar(int section, std::shared_ptr<IQXToolbar>& toolbar) override;

    // IQXCanvas
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>& graphics) override;

    // SlideshowMainLoopHandler
    QXResult OnFrameUpdated() override;
    QXResult OnChangePhotoSlideshowIndex(std::int32_t index) override;

    // IQXShowingPhotoItem: the photo shown, or the start photo until
    // playback has started.
    QXResult HasShowingPhotoItem(bool& has) override;
    QXResult GetShowingPhotoItemIndex(std::uint32_t& index) override;

    // IQXPhotoAlbumLoaderHandler
    QXResult OnTitle(const std::wstring&, const std::wstring&) override { return QXResult::Ok; }
    QXResult OnEmpty() override { return QXResult::NotImplemented; }
    QXResult OnAlbumsAdded(int, int, std::shared_ptr<IQXPhotoAlbumLoader>) override { return QXResult::Ok; }
    QXResult OnItemsAdded(int first, int count, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnLoaderThreadStarted(std::shared_ptr<IQXThread> thread) override;
    QXResult OnAlbumThumbnailLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return QXResult::NotImplemented;
    }
    QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnItemThumbnailLoaded(int, std::shared_ptr<IQXPhotoAlbumLoader>) override {
        return QXResult::Ok;
    }
    QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override;
    QXResult OnContentsLoaderFinished(std::shared_ptr<IQXThread>) override { return QXResult::Ok; }

    // EQXView
    QXResult OnViewCreated(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewActivated(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) override;

    // EQXApplicationClient
    QXResult OnFullScreenChanged(bool fullScreen) override;
    QXResult OnClientLayoutChanged() override;
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation orientation) override;

    // EQXToolbar
    QXResult OnToolbarVisibilityChanged(bool visible) override;

    // EQXApplication
    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override;
    QXResult OnApplicationSuspended(bool suspended) override;
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }

    // EQXApplicationMotion
    QXResult OnMotion(const std::shared_ptr<IQXMotionEvent>& motion, bool& handled) override;

    // For tests and the benchmark: the loop, the start photo in use, and
    // whether the display is being kept awake.
    const SlideshowMainLoop& Loop() const { return m_loop; }
    std::int32_t GetStartIndex() const { return m_startIndex; }
    bool IsStarted() const { return m_started; }
    bool IsKeepingAwake() const { return m_sleepPreventer != nullptr; }

protected:
    bool OnMainLoopBegin() override { return true; }
    bool OnMainLoopFrame(std::int64_t frameTimeMs) override;
    bool OnMainLoopEnd() override {
        m_loop.StopPreparing();
        return true;
    }
    std::int64_t OnMainLoopQuietUntil() override { return m_loop.QuietUntil(); }

private:
    std::shared_ptr<QXPhotoSlideshowView> Self();
    void ChangeOwnListeners(bool add);
    bool IsThisView(const std::shared_ptr<IQXView>& view) const;
    bool IsActiveView() const;
    // The item at `index` of the loader that called (or of the view's own).
    bool FindItem(int index, const std::shared_ptr<IQXPhotoAlbumLoader>& from,
                  std::shared_ptr<IQXPhotoItem>& item) const;
    // Starts playback once the start photo and the one after it are filled.
    void TryStart();

    const std::wstring m_siteName;
    const std::wstring m_accountName;
    const std::wstring m_albumId;
    std::int32_t m_startIndex;
    bool m_started = false;
    bool m_destroyed = false;
    std::shared_ptr<IQXPhotoAlbumLoader> m_loader;
    std::shared_ptr<PhotoAlbumLoaderThreadManager> m_threads;
    std::mutex m_slideLock;
    std::vector<SlideshowSlide> m_slides;
    SlideshowMainLoop m_loop;
    std::shared_ptr<IQXObject> m_sleepPreventer;
};
