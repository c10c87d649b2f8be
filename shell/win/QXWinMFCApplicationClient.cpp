#include "shell/win/QXWinMFCApplicationClient.h"

#include "framework/core/QXSystemQueries.h"
#include "platform/UiThread.h"

#include <cmath>

#include <new>

QXWinMFCApplicationClient::QXWinMFCApplicationClient(std::shared_ptr<platform::MainFrameWindow> frame)
    : m_frame(std::move(frame)), m_fullScreenMode(std::make_shared<FullScreenMode>(m_frame)) {}

void QXWinMFCApplicationClient::OnDisplayChanged() {
    m_fullScreenMode->OnDisplayChange();
}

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

QXResult QXWinMFCApplicationClient::UpdateLayout() {
    if (!m_frame)
        return QXResult::NotAvailable;
    m_frame->RecalcLayout();
    m_frame->ScheduleRelayout();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::Redraw() {
    if (!m_frame)
        return QXResult::NotAvailable;
    m_frame->Invalidate();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::IsFullScreen(bool& fullScreen) {
    fullScreen = false;
    if (!m_frame)
        return QXResult::NotAvailable;
    fullScreen = m_fullScreenMode->IsFullScreen();
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::SetFullScreen(bool fullScreen) {
    if (!m_frame)
        return QXResult::NotAvailable;
    m_fullScreenMode->SetFullScreen(fullScreen);
    return UpdateLayout();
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
    const QXResult result = GetViewSize(size);
    if (result != QXResult::Ok)
        return result;
    const float scale = GetScreenDPI() / 96.0f;
    if (scale > 0) {
        size.width = static_cast<std::int32_t>(std::lround(size.width / scale));
        size.height = static_cast<std::int32_t>(std::lround(size.height / scale));
    }
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::GetDisplayOrientation(QXDisplayOrientation& orientation) {
    orientation = QXDisplayOrientation::Landscape;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return QXResult::False;
    GdkWindow* window = m_frame ? gtk_widget_get_window(GTK_WIDGET(m_frame->Native())) : nullptr;
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window) : nullptr;
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return QXResult::False;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    if (geometry.height > geometry.width)
        orientation = QXDisplayOrientation::Portrait;
    return QXResult::Ok;
}
