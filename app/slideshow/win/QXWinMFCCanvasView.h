#pragma once

#include "app/slideshow/IQXHideMouseCursor.h"
#include "framework/view/IQXCanvas.h"
#include "framework/view/IQXView.h"

#include <atomic>
#include <memory>

class LQXWinMFCCanvasView;
class QXCanvasView;

namespace platform {
class MainFrameWindow;
} // namespace platform

// The desktop's platform canvas view behind the portable QXCanvasView: a
// canvas window in the main frame's content area, shown, hidden and made
// active like a page. Invalidate may come from any thread; everything else
// runs on the UI thread.
class QXWinMFCCanvasView final : public IQXView,
                                 public IQXCanvas,
                                 public IQXHideMouseCursor,
                                 public std::enable_shared_from_this<QXWinMFCCanvasView> {
public:
    QXWinMFCCanvasView(std::weak_ptr<QXCanvasView> owner, std::weak_ptr<platform::MainFrameWindow> frame);
    ~QXWinMFCCanvasView() override;
    QXWinMFCCanvasView(const QXWinMFCCanvasView&) = delete;
    QXWinMFCCanvasView& operator=(const QXWinMFCCanvasView&) = delete;

    // NullArgument for an empty completion; NotAvailable (completion not
    // called) when the owner has gone; otherwise the completion is called
    // with the owner and the result: Ok, Failed when no window could be made,
    // NotAvailable when there is one already.
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    // Hides and destroys the window and calls the completion with this view
    // and Ok; NullArgument without a window or completion.
    QXResult Destroy(QXViewCompletion completion) override;
    QXResult GetViewString(std::wstring&) override { return QXResult::Ok; }
    QXResult Activate(bool& showBarsInFullScreen) override;
    QXResult Show() override;
    QXResult Hide() override;
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }

    // This view does not draw itself: NotImplemented.
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>&) override { return QXResult::NotImplemented; }
    // Any thread: a repaint, handed to the UI thread through the
    // message-callback service; requests made while one waits fold into it.
    // NotAvailable without that service.
    QXResult Invalidate() override;
    QXResult SetHideMouseCursor(bool hide) override;

    // The window; null without one. For tests.
    LQXWinMFCCanvasView* Window() const { return m_window.get(); }

private:
    std::weak_ptr<QXCanvasView> m_owner;
    std::weak_ptr<platform::MainFrameWindow> m_frame;
    std::unique_ptr<LQXWinMFCCanvasView> m_window;
    // Whether a repaint waits on the UI thread; shared with the waiting work.
    std::shared_ptr<std::atomic<bool>> m_redrawPending = std::make_shared<std::atomic<bool>>(false);
};

// Installs the maker that portable canvas views ask for their platform view:
// every canvas then shows in `frame`. Called once at start-up.
void InstallWinMFCCanvasView(std::weak_ptr<platform::MainFrameWindow> frame);
