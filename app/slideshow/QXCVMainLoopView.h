#pragma once

#include "app/slideshow/QXCanvasView.h"
#include "app/slideshow/QXFrameClock.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/QXListeners.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// A canvas view with a frame thread of its own that ticks it 60 times a
// second (see RunFrameLoop) while it has something to do: after each frame
// the subclass tells until when it needs none (OnMainLoopQuietUntil), and
// the thread sleeps until then or until WakeFrameLoop. The frame thread
// computes and asks for repaints with Invalidate; painting (OnDraw) runs on
// the UI thread.
//
// The view is UI-only and ends on the UI thread, whatever the frame thread
// is doing: the thread keeps a weak pointer and holds the view only for the
// work of one step (begin, a frame, end), and hands that hold back to the UI
// thread through the message-callback service, so its release is never the
// last one off the UI thread. The last release, on the UI thread, stops the
// thread and joins it; the thread is then between steps and waits on nothing
// there. Without a message-callback service, or once it takes no more work,
// the thread runs no further step.
//
// Destroy only raises the stop flag and keeps the view until its window has
// gone; the frame thread ends after its current wait and hands
// QXMSGCBViewDestroyed to the UI thread, which then destroys the platform
// window. From Create until Destroy the view listens to the view and
// application-client events (and to application events when a subclass
// implements EQXApplication).
class QXCVMainLoopView : public QXCanvasView, public EQXView, public EQXApplicationClient {
public:
    // `clock` drives the frame loop; the monotonic clock when empty.
    explicit QXCVMainLoopView(std::shared_ptr<IQXFrameClock> clock = nullptr);
    ~QXCVMainLoopView() override;

    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    // NullArgument for an empty completion (the view keeps running);
    // NotAvailable when Destroy ran already; else Ok at once.
    QXResult Destroy(QXViewCompletion completion) override;

    // EQXView: the frame thread starts when this view has been created.
    QXResult OnViewCreated(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewActivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewShown(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewHidden(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    // EQXApplicationClient: the layout change refreshes the view size.
    QXResult OnFullScreenChanged(bool) override { return QXResult::Ok; }
    QXResult OnClientLayoutChanged() override;
    QXResult OnDisplayOrientationChanged(QXDisplayOrientation) override { return QXResult::Ok; }

    // The view area's size in pixels, as last read on the UI thread; any
    // thread. Width and height are read together.
    QXSize GetViewSize() const;
    // Stores a size read elsewhere (the canvas window's own allocation); a
    // new size wakes the frame thread.
    void SetViewSize(QXSize size);
    // Ends the frame thread's quiet time: a frame runs at once. Any thread.
    void WakeFrameLoop();
    bool IsStopRequested() const;

    // Runs on the UI thread when the frame thread has ended after Destroy.
    QXResult DestroyPlatformView();

    // For the program's end: waits until the frame threads of every view
    // destroyed so far have ended (a destroyed view's thread may still be in
    // its last frame), running `pump` meanwhile so that their messages to the
    // UI thread are handled. False when some were still running after
    // `limit`. UI thread. Views whose hold came back when the UI thread no
    // longer took work (see QXUiThreadViewReference) are let go here too.
    static bool WaitForFrameThreads(std::chrono::milliseconds limit, const std::function<void()>& pump);

protected:
    // On the frame thread; the results are not looked at.
    virtual bool OnMainLoopBegin() = 0;
    virtual bool OnMainLoopFrame(std::int64_t frameTimeMs) = 0;
    virtual bool OnMainLoopEnd() = 0;
    // On the frame thread after each frame: the frame time (whole
    // milliseconds) before which no frame is needed, or kFrameLoopNextFrame
    // or kFrameLoopWhenWoken (see RunFrameLoop). A frame every step unless
    // a subclass knows better.
    virtual std::int64_t OnMainLoopQuietUntil() { return kFrameLoopNextFrame; }

private:
    friend class QXUiThreadViewReference;
    // What the view and its frame thread share; it outlives either.
    struct FrameThreadState;
    static void FrameThreadProc(std::weak_ptr<QXCVMainLoopView> weak,
                                std::shared_ptr<FrameThreadState> state);
    void ChangeListeners(bool add);

    std::shared_ptr<FrameThreadState> m_state;
    std::atomic<std::uint64_t> m_viewSize{0}; // width in the high half
    std::thread m_frameThread;
    // The completion Destroy was given; run on the UI thread with the
    // platform window's end.
    QXViewCompletion m_completion;
    bool m_destroyCalled = false; // UI thread
    // From Destroy until the platform window has gone on the UI thread.
    std::shared_ptr<QXCVMainLoopView> m_keepUntilWindowGone;
};

// A hold on a main-loop view taken off the UI thread, let go on the UI
// thread only. Release (UI thread) lets it go. One dropped on another thread
// (work the closed message window refused) is kept aside instead, with
// `refused` raised when given, until WaitForFrameThreads lets it go on the UI
// thread: a UI-only view never ends off it.
class QXUiThreadViewReference {
public:
    QXUiThreadViewReference(std::shared_ptr<QXCVMainLoopView> view,
                            std::shared_ptr<std::atomic<bool>> refused = nullptr);
    ~QXUiThreadViewReference();
    QXUiThreadViewReference(const QXUiThreadViewReference&) = delete;
    QXUiThreadViewReference& operator=(const QXUiThreadViewReference&) = delete;

    QXCVMainLoopView* Get() const { return m_view.get(); }
    void Release();

    // Lets go of the views kept aside, destroying the window of those
    // destroyed whose end never reached the UI thread. UI thread.
    static void ReleaseKeptViews();

private:
    std::shared_ptr<QXCVMainLoopView> m_view;
    std::shared_ptr<std::atomic<bool>> m_refused;
};

// Hands the end of a main-loop view's frame thread to the UI thread, and
// keeps the view alive until it has run.
class QXMSGCBViewDestroyed final : public IQXMessageCallback {
public:
    explicit QXMSGCBViewDestroyed(std::shared_ptr<QXCVMainLoopView> view,
                                  std::shared_ptr<std::atomic<bool>> refused = nullptr)
        : m_view(std::move(view), std::move(refused)) {}
    // NotAvailable without a platform view; else the platform Destroy's result.
    QXResult Invoke() override;

private:
    QXUiThreadViewReference m_view;
};
