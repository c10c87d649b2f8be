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
// Destroy only raises the stop flag; the frame thread ends after its current
// wait and hands QXMSGCBViewDestroyed to the UI thread, which then destroys
// the platform window. From Create until Destroy the view listens to the view
// and application-client events (and to application events when a subclass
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
    bool IsStopRequested() const { return m_stop.load(); }

    // Runs on the UI thread when the frame thread has ended after Destroy.
    QXResult DestroyPlatformView();

    // For the program's end: waits until the frame threads of every view
    // destroyed so far have ended (a destroyed view's thread may still be in
    // its last frame), running `pump` meanwhile so that their messages to the
    // UI thread are handled. False when some were still running after
    // `limit`. UI thread.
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
    static void FrameThreadProc(std::shared_ptr<QXCVMainLoopView> view);
    void ChangeListeners(bool add);

    std::shared_ptr<IQXFrameClock> m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_viewSize{0}; // width in the high half
    std::thread m_frameThread;
    QXViewCompletion m_completion;
    // Destroy counted the running frame thread among those still ending;
    // written before m_stop, read by the frame thread after it.
    bool m_countedEnding = false;
};

// Hands the end of a main-loop view's frame thread to the UI thread, and
// keeps the view alive until it has run.
class QXMSGCBViewDestroyed final : public IQXMessageCallback {
public:
    explicit QXMSGCBViewDestroyed(std::shared_ptr<QXCVMainLoopView> view) : m_view(std::move(view)) {}
    // NotAvailable without a platform view; else the platform Destroy's result.
    QXResult Invoke() override;

private:
    std::shared_ptr<QXCVMainLoopView> m_view;
};
