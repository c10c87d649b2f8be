/*
 * Hands view and canvas calls to one platform object held through two pointers, one per interface;
 * until Create has set them, the forwarding calls answer NotAvailable.
 */
#include "app/slideshow/QXCanvasView.h"

#include "app/slideshow/QXPlatformCanvasView.h"

QXResult QXCanvasView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    std::shared_ptr<IQXView> platformView;
    // shared_from_this needs a shared_ptr already owning this view, so Create cannot run from a
    // constructor. The early returns here and below drop the completion uncalled.
    if (CreatePlatformCanvasView(shared_from_this(), platformView) != QXResult::Ok)
        return QXResult::False;
    m_platformView = platformView;
    // Casts across to the object's other interface, sharing ownership; null when it is not a
    // canvas.
    m_platformCanvas = std::dynamic_pointer_cast<IQXCanvas>(platformView);
    if (!m_platformView || !m_platformCanvas)
        return QXResult::NotAvailable;
    // Stored before the platform's Create runs, so GetViewString gives this name even if that
    // fails.
    m_viewString = viewName;
    return m_platformView->Create(viewName, std::move(completion));
}

QXResult QXCanvasView::Destroy(QXViewCompletion completion) {
    return m_platformView ? m_platformView->Destroy(std::move(completion)) : QXResult::NotAvailable;
}

QXResult QXCanvasView::GetViewString(std::wstring& viewName) {
    viewName = m_viewString;
    return QXResult::Ok;
}

QXResult QXCanvasView::Activate(bool& showBarsInFullScreen) {
    if (!m_platformView)
        return QXResult::NotAvailable;
    // Set before the call because the platform view gets the same reference and may overwrite it.
    showBarsInFullScreen = true;
    return m_platformView->Activate(showBarsInFullScreen);
}

QXResult QXCanvasView::Show() {
    return m_platformView ? m_platformView->Show() : QXResult::NotAvailable;
}

QXResult QXCanvasView::Hide() {
    return m_platformView ? m_platformView->Hide() : QXResult::NotAvailable;
}

QXResult QXCanvasView::Deactivate() {
    return m_platformView ? m_platformView->Deactivate() : QXResult::NotAvailable;
}

QXResult QXCanvasView::GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) {
    return m_platformView ? m_platformView->GetToolbar(index, toolbar) : QXResult::NotAvailable;
}

QXResult QXCanvasView::Touch() {
    return m_platformView ? m_platformView->Touch() : QXResult::NotAvailable;
}

QXResult QXCanvasView::Invalidate() {
    return m_platformCanvas ? m_platformCanvas->Invalidate() : QXResult::NotAvailable;
}
