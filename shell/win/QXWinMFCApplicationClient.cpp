#include "shell/win/QXWinMFCApplicationClient.h"

#include "platform/UiThread.h"

#include <new>

QXWinMFCApplicationClient::QXWinMFCApplicationClient(std::shared_ptr<platform::MainFrameWindow> frame)
    : m_frame(std::move(frame)) {}

QXResult QXWinMFCApplicationClient::Start() {
    platform::AssertUiThread("QXWinMFCApplicationClient::Start");
    if (!m_frame)
        return QXResult::NotAvailable;
    // A source still registered from an earlier start would tell every
    // listener twice: it leaves first.
    if (m_motion)
        (void)m_motion->Unregister(); // gone already when the event service went first
    try {
        m_motion = std::make_shared<WinMFCApplicationMotionEvent>(m_frame);
    } catch (const std::bad_alloc&) {
        m_motion.reset();
        return QXResult::Failed;
    }
    return m_motion->Register();
}

QXResult QXWinMFCApplicationClient::Stop() {
    if (!m_motion)
        return QXResult::False;
    QXResult result = m_motion->Unregister();
    m_motion.reset();
    return result;
}

QXResult QXWinMFCApplicationClient::IsFullScreen(bool& fullScreen) {
    fullScreen = m_fullScreen;
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::SetFullScreen(bool fullScreen) {
    if (!m_frame)
        return QXResult::NotAvailable;
    if (fullScreen)
        gtk_window_fullscreen(m_frame->Native());
    else
        gtk_window_unfullscreen(m_frame->Native());
    m_fullScreen = fullScreen;
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::GetViewSize(QXSize& size) {
    size = QXSize{};
    if (!m_frame)
        return QXResult::NotAvailable;
    // The view area: every page, the active one included, is laid over the
    // whole content area, which the window's bars leave free. Until the
    // area has its first size, the window's.
    GtkAllocation area;
    gtk_widget_get_allocation(m_frame->ContentArea(), &area);
    if (gtk_widget_get_realized(m_frame->ContentArea()) && area.width > 0 && area.height > 0) {
        size = QXSize{area.width, area.height};
        return QXResult::Ok;
    }
    gtk_window_get_size(m_frame->Native(), &size.width, &size.height);
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::GetViewSizeDip(QXSize& size) {
    // Sizes are device pixels at a scale of one here.
    return GetViewSize(size);
}

QXResult QXWinMFCApplicationClient::GetDisplayOrientation(QXDisplayOrientation& orientation) {
    QXSize size;
    QXResult r = GetViewSize(size);
    if (r != QXResult::Ok)
        return r;
    orientation = size.height > size.width ? QXDisplayOrientation::Portrait : QXDisplayOrientation::Landscape;
    return QXResult::Ok;
}
