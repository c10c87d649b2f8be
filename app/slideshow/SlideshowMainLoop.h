#pragma once

#include "app/album/LQXCVImage.h"
#include "app/slideshow/IQXGraphics.h"
#include "app/slideshow/IQXPhotoSlideshowFilter.h"
#include "app/slideshow/IQXPhotoSlideshowTransition.h"
#include "app/slideshow/QXFrameClock.h"
#include "app/slideshow/QXSlidePreparer.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXRect.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the slideshow knows of one photo of its album, by item index. A new
// entry is empty; `filled` is set once its thumbnail (and the picture, when
// cached) is known.
struct SlideshowSlide {
    LQXPath thumbnailPath;
    LQXPath contentPath;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The description on one line (line feeds turned into spaces).
    std::wstring caption;
    bool filled = false;
};

// The slideshow view as its playback loop sees it.
class SlideshowMainLoopHandler {
public:
    // A new frame waits to be drawn; called on the frame thread.
    virtual QXResult OnFrameUpdated() = 0;
    // The loop moved to slide `index`; called on the UI thread while the
    // frame thread waits.
    virtual QXResult OnChangePhotoSlideshowIndex(std::int32_t index) = 0;

protected:
    ~SlideshowMainLoopHandler() = default;
};

// The state machine of a slideshow: each slide stands still for the display
// time its transition gives, then the transition composes frames into the
// next slide; after the last slide playback wraps to the first. Every slide
// gets its own filter, chosen while it is the next one.
//
// Threads and the one lock:
// - The frame thread calls Tick once per frame; the UI thread calls Draw when
//   the canvas paints, and the Request/Set operations below.
// - The slide lock (the view's mutex) guards the slide list, the output
//   mailbox and everything Draw reads of the playback: index, state, phase
//   start, last frame, duration. The frame thread is the only writer of
//   those and writes them under the lock; it may read them without it.
//   The lock is held only to copy fields or swap pointers: never across an
//   image load, a composition, a service call or a wait for the UI thread.
// - Everything else (the two prepared images with their filters, the
//   transition, the chosen names) belongs to the frame thread alone. The UI
//   thread never runs loop steps itself: it asks for them (RequestStart,
//   RequestRefresh) through atomic flags, and the frame thread runs them at
//   its next frame. Start, stop, pause, reload and the caption offset are
//   atomics.
// - Slide images are made by the preparer: on the view's frame thread they
//   are made on a worker of the loop's own at a lower priority, and the
//   frame thread only asks for them and takes them once made, never
//   waiting; the still phase lasts until the next slide's image is made.
// - SetIndex sends the index change to the UI thread and waits for it; the
//   UI thread never waits for the frame thread (the slide lock is never held
//   by the waiting side), so the two cannot deadlock.
// - Between frames: while a slide stands still and its frame is on screen,
//   nothing changes until its display time ends, so QuietUntil tells the
//   frame thread it may sleep until then; paused, idle or stopped it may
//   sleep until woken. Every request of the UI thread below wakes it
//   through the wake function.
// - Output hand-off: the frame thread copies the mailbox pointer out under
//   the lock, lets the transition compose into the copy, and publishes the
//   copy only when the transition put a new image into it. Draw copies the
//   pointer under the lock, draws it, and empties the mailbox only if it
//   still holds that image. A frame is never lost and never written while
//   it is drawn.
class SlideshowMainLoop {
public:
    enum State : std::int32_t { Idle = 0, Showing = 1, Transition = 2, Stopped = 3 };

    SlideshowMainLoop(SlideshowMainLoopHandler& handler, std::mutex& slideLock,
                      std::vector<SlideshowSlide>& slides, std::function<QXSize()> viewSize,
                      QXSlidePreparation preparation = QXSlidePreparation::OnAskingThread);
    SlideshowMainLoop(const SlideshowMainLoop&) = delete;
    SlideshowMainLoop& operator=(const SlideshowMainLoop&) = delete;

    // Frame thread: one frame at `nowMs`.
    void Tick(std::int64_t nowMs);
    // Frame thread, after Tick: the frame time before which no frame is
    // needed, kFrameLoopNextFrame, or kFrameLoopWhenWoken (RunFrameLoop).
    std::int64_t QuietUntil() const;
    // Before the frame thread starts: what ends the frame thread's sleep
    // (see QuietUntil); called by the requests below, on the UI thread.
    void SetWake(std::function<void()> wake) { m_wake = std::move(wake); }
    // UI thread: draws the waiting frame and the caption. Ok after drawing
    // or with nothing to draw; False without slides or a pixel surface (the
    // frame then waits for the next paint).
    QXResult Draw(const std::shared_ptr<IQXGraphics>& graphics);

    // UI thread. Playback starts at `startIndex` at the next frame: the
    // index and the chosen names are taken before the frame thread starts.
    void RequestStart(std::int32_t startIndex);
    // UI thread. At the next frame, unless the loop is idle: the names are
    // read again, the transition and the filters chosen anew and the slide
    // images prepared again.
    void RequestRefresh();
    // Stops for good: the slideshow is left, and the slide being made gives
    // up its decode at once.
    void RequestStop() {
        m_stopRequested.store(true);
        m_preparer.Leave();
        Wake();
    }
    void SetPaused(bool paused) {
        m_paused.store(paused);
        Wake();
    }
    bool IsPaused() const { return m_paused.load(); }
    void SetReload() {
        m_showAgain.store(true);
        m_reload.store(true);
        Wake();
    }
    bool IsReloadSet() const { return m_reload.load(); }
    bool IsStartRequested() const { return m_startRequested.load(); }
    // UI thread: the caption band's distance from the canvas bottom, from
    // the application bar (its bottom bar's height in full screen while the
    // bars show, else 0); sets the reload flag. Nothing without the service.
    void RefreshCaptionMetrics();
    std::int32_t GetCaptionOffset() const { return m_captionOffset.load(); }

    // Any thread.
    std::int32_t GetIndex() const;
    // How many frames Draw has put on screen.
    std::uint64_t GetFramesDrawn() const { return m_framesDrawn.load(); }
    // The transition running now; read it only while the frame thread
    // stands still.
    const IQXPhotoSlideshowTransition* RunningTransition() const { return m_transition.get(); }
    // How many slide images the loop set out to make (made or not).
    std::uint64_t GetPreparations() const { return m_preparations.load(); }
    State GetState() const;
    // Frame thread, when it ends: stops the preparer's worker (waiting for
    // the image it is making); what is asked later is made on the asking
    // thread.
    void StopPreparing() { m_preparer.Stop(); }

private:
    struct Pair {
        std::shared_ptr<LQXCVImage> image;
        std::shared_ptr<IQXPhotoSlideshowFilter> filter;
        // What the image was made from: slide, filter, canvas size, and
        // whether from the picture itself (not the thumbnail standing in).
        std::int32_t slide = -1;
        std::shared_ptr<IQXPhotoSlideshowFilter> madeWith;
        QXSize size;
        bool fromPicture = false;
    };

    // Which current and next slide, at which canvas size, a retry is for.
    enum class Prepared { Made, Failed, Pending };

    struct RetryKey {
        std::int32_t current = -1;
        std::int32_t next = -1;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const RetryKey&) const = default;
    };

    void Wake() const {
        if (m_wake)
            m_wake();
    }

    // Frame thread only.
    // `second`: the calendar second a random transition is drawn from.
    void EnterPhase(State kind, std::int64_t nowMs, std::uint32_t second);
    // Hands the still frame of the current image to the drawing; true when
    // a frame waits to be drawn.
    // `again`: the current image goes up even when it is the one on screen.
    bool ShowStill(std::uint32_t step, bool again);
    bool TickShowing(std::int64_t nowMs);
    bool TickTransition(std::int64_t nowMs);
    void RunRequestedRefresh();
    void RefreshSelectionNames();
    // With no transition named, one of the list drawn from a generator
    // seeded with `second` (calendar seconds).
    bool PickTransition(std::uint32_t second);
    bool PickFilter(std::shared_ptr<IQXPhotoSlideshowFilter>& filter);
    void AdvanceFilters();
    bool LoadSlideImages();
    // Whether the pair holds the image of that slide at that size with its
    // filter, made from the picture when the picture is there.
    bool IsMadeFor(const Pair& pair, std::int32_t slideIndex, const QXSize& size) const;
    // After a slide image could not be made: the next try waits, longer
    // each time for the same slides and size.
    void PostponeRetry(const RetryKey& key);
    // The loop's own instance of a transition the service lists.
    std::shared_ptr<IQXPhotoSlideshowTransition>
    OwnTransition(const std::shared_ptr<IQXPhotoSlideshowTransition>& listed);
    Prepared PrepareSlideImage(std::int32_t slideIndex, Pair& pair, std::int32_t width, std::int32_t height);
    void SetIndex(std::int32_t value);
    void SetPhase(State state, std::int64_t phaseStart, std::uint32_t duration);
    std::uint32_t StepSince(std::int64_t nowMs);
    // Runs `compose` on a copy of the mailbox and publishes what it put
    // there; true when the mailbox then holds a frame.
    bool ComposeIntoOutput(const std::function<void(std::shared_ptr<LQXCVImage>&)>& compose);

    SlideshowMainLoopHandler& m_handler;
    std::mutex& m_slideLock;
    std::vector<SlideshowSlide>& m_slides;
    std::function<QXSize()> m_viewSize;
    std::function<void()> m_wake;

    std::atomic<bool> m_startRequested{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_reload{false};
    // A reload was asked from outside the slide changes (a resize, the
    // bars, a refresh): once it is done the still goes up again, so that
    // the caption band is drawn anew.
    std::atomic<bool> m_showAgain{false};
    std::atomic<bool> m_refreshRequested{false};
    std::atomic<std::int32_t> m_captionOffset{0};
    std::atomic<std::uint64_t> m_framesDrawn{0};
    std::atomic<std::uint64_t> m_preparations{0};

    // Under the slide lock.
    std::int32_t m_requestedStart = 0;
    std::int32_t m_index = 0;
    State m_state = Idle;
    std::int64_t m_phaseStart = 0;
    std::int64_t m_lastFrame = 0;
    std::uint32_t m_duration = 0;
    std::shared_ptr<LQXCVImage> m_output;

    // Frame thread only.
    Pair m_current;
    Pair m_next;
    // The frame time of the frame being run.
    std::int64_t m_nowMs = 0;
    // The transition put a new still frame up at the last frame.
    bool m_stillComposed = false;
    // The image last put up as the still frame (at a slide change: the
    // incoming one).
    std::shared_ptr<LQXCVImage> m_stillUp;
    // A slide image is being made: the still phase waits for it.
    bool m_awaitingImage = false;
    // A slide image that could not be made: when to try again (0: at once),
    // how long the last wait was, and for which slides and size.
    std::int64_t m_retryAtMs = 0;
    std::int64_t m_retryWaitMs = 0;
    RetryKey m_retryKey;
    // The transitions this loop runs, by name (see OwnTransition).
    std::map<std::wstring, std::shared_ptr<IQXPhotoSlideshowTransition>> m_ownTransitions;
    std::wstring m_filterName;
    std::wstring m_transitionName;
    std::shared_ptr<IQXPhotoSlideshowTransition> m_transition;
    // Last: its worker ends first.
    QXSlidePreparer m_preparer;
};

// Hands an index change of the playback loop to the UI thread.
class QXMSGCBSlideshowMainLoopOnChangePhotoSlideshowIndex final : public IQXMessageCallback {
public:
    QXMSGCBSlideshowMainLoopOnChangePhotoSlideshowIndex(SlideshowMainLoopHandler& handler, std::int32_t index)
        : m_handler(handler), m_index(index) {}
    QXResult Invoke() override;

private:
    SlideshowMainLoopHandler& m_handler;
    std::int32_t m_index;
};
