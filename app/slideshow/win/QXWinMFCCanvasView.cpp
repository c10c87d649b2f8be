/*
 * Ties a canvas view to a page in the main frame window. Create builds the page window, adds it to
 * the frame and routes its size to the owner's main loop view; Activate, Show and Hide then work
 * on that page until Destroy takes it out. The owner and the frame are held weakly, so either may
 * go first, and each method locks what it needs. Invalidate does not touch the window itself but
 * posts the redraw through the message service, with one shared flag merging repeated requests.
 */
#include "app/slideshow/win/QXWinMFCCanvasView.h"

#include "app/slideshow/QXCVMainLoopView.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/win/LQXWinMFCCanvasView.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/view/IQXApplicationBarService.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"

QXWinMFCCanvasView::QXWinMFCCanvasView(std::weak_ptr<QXCanvasView> owner,
                                       std::weak_ptr<platform::MainFrameWindow> frame)
    : m_owner(std::move(owner)), m_frame(std::move(frame)) {}

QXWinMFCCanvasView::~QXWinMFCCanvasView() {
    // A view let go without Destroy still leaves the frame.
    if (!m_window)
        return;
    if (auto frame = m_frame.lock())
        frame->RemovePage(m_window->Widget());
}

// The completion runs for failures too, with the same result that is returned, except when it is
// null itself or the owner is gone. A second Create while a window exists reports NotAvailable and
// leaves that window alone.
QXResult QXWinMFCCanvasView::Create(const std::wstring&, QXViewCompletion completion) {
    platform::AssertUiThread("QXWinMFCCanvasView::Create");
    if (!completion)
        return QXResult::NullArgument;
    std::shared_ptr<QXCanvasView> owner = m_owner.lock();
    if (!owner)
        return QXResult::NotAvailable;
    QXResult result = QXResult::Ok;
    auto frame = m_frame.lock();
    if (m_window) {
        result = QXResult::NotAvailable;
    } else if (!frame) {
        result = QXResult::Failed;
    } else {
        // Kept local until the frame has accepted the page, so a failed Create leaves m_window
        // empty and can be tried again.
        auto window = std::make_unique<LQXWinMFCCanvasView>();
        if (!frame->AddPage(window->Widget())) {
            result = QXResult::Failed;
        } else {
            window->SetCanvas(std::static_pointer_cast<IQXCanvas>(owner));
            // The canvas paints all of its area, every frame.
            platform::MainFrameWindow::SetPageOpaque(window->Widget(), true);
            // The window's own size is the view area the frame thread draws for.
            std::weak_ptr<QXCVMainLoopView> loop = std::dynamic_pointer_cast<QXCVMainLoopView>(owner);
            // The weak pointer keeps the window from prolonging its owner's life. For an owner
            // that is not a QXCVMainLoopView it is empty, and size changes are ignored.
            window->SetSizeHandler([loop](int width, int height) {
                if (auto view = loop.lock())
                    view->SetViewSize(QXSize{width, height});
            });
            window->Page().SetQuietHandlers([] { return IsFullScreen(); },
                                            [] {
                                                std::shared_ptr<IQXApplicationBarService> bars;
                                                if (GetApplicationBarService(bars) == QXResult::Ok)
                                                    (void)bars->SetVisible(
                                                        false); // best effort: the bar may be gone
                                            });
            m_window = std::move(window);
        }
    }
    (void)completion(std::static_pointer_cast<IQXView>(owner), result); // its answer is not looked at
    return result;
}

// Without a window, as on a second call, this answers NullArgument and the completion is not run.
QXResult QXWinMFCCanvasView::Destroy(QXViewCompletion completion) {
    platform::AssertUiThread("QXWinMFCCanvasView::Destroy");
    if (!completion || !m_window)
        return QXResult::NullArgument;
    if (auto frame = m_frame.lock())
        frame->RemovePage(m_window->Widget());
    gtk_widget_hide(m_window->Widget());
    // With m_window empty the destructor has nothing left to remove.
    m_window.reset();
    (void)completion(std::static_pointer_cast<IQXView>(shared_from_this()), QXResult::Ok);
    return QXResult::Ok;
}

QXResult QXWinMFCCanvasView::Activate(bool&) {
    auto frame = m_frame.lock();
    if (!m_window || !frame)
        return QXResult::NotAvailable;
    // Puts the page back if the frame no longer has it, since only a page of the frame can be made
    // active.
    if (!frame->HasPage(m_window->Widget()))
        frame->AddPage(m_window->Widget());
    frame->SetActivePage(m_window->Widget());
    return QXResult::Ok;
}

QXResult QXWinMFCCanvasView::Show() {
    auto frame = m_frame.lock();
    if (!m_window || !frame)
        return QXResult::NotAvailable;
    frame->ShowPage(m_window->Widget());
    frame->RecalcLayout();
    return QXResult::Ok;
}

QXResult QXWinMFCCanvasView::Hide() {
    if (!m_window)
        return QXResult::NullArgument;
    if (auto frame = m_frame.lock()) {
        frame->HidePage(m_window->Widget());
        // Cleared only when this page is the active one, so hiding it does not deactivate another
        // view's page.
        if (frame->ActivePage() == m_window->Widget())
            frame->SetActivePage(nullptr);
    }
    return QXResult::Ok;
}

QXResult QXWinMFCCanvasView::Invalidate() {
    // exchange returns the old value: the first caller sees false and posts, and later callers see
    // true and rely on the redraw already under way.
    if (m_redrawPending->exchange(true))
        return QXResult::Ok;
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) != QXResult::Ok) {
        // Left set, the flag would make every later call return Ok without posting anything.
        m_redrawPending->store(false);
        return QXResult::NotAvailable;
    }
    // Posting answers Ok whether or not the UI thread still takes work.
    (void)messages->PostFunction(false, [view = weak_from_this(), pending = m_redrawPending] {
        // Cleared before the redraw is queued, so a request arriving from here on posts again
        // instead of being lost. The function holds its own copy of the flag's pointer and only a
        // weak one to the view, which may be gone by now.
        pending->store(false);
        if (auto self = view.lock(); self && self->m_window)
            self->m_window->Page().QueueRedraw();
        return static_cast<int>(QXResult::Ok);
    });
    return QXResult::Ok;
}

// Without a window the wish is dropped, not remembered for a later Create, and the answer is still
// Ok.
QXResult QXWinMFCCanvasView::SetHideMouseCursor(bool hide) {
    if (m_window)
        m_window->Page().SetHideCursor(hide);
    return QXResult::Ok;
}

void InstallWinMFCCanvasView(std::weak_ptr<platform::MainFrameWindow> frame) {
    SetPlatformCanvasViewMaker(
        [frame](const std::shared_ptr<QXCanvasView>& owner, std::shared_ptr<IQXView>& view) -> QXResult {
            // The view has no window yet. A frame that has gone by then shows up as Failed from
            // Create, not here.
            view = std::make_shared<QXWinMFCCanvasView>(owner, frame);
            return QXResult::Ok;
        });
}
