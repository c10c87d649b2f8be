/*
 * Carries the portable layer's requests about the main window to the frame, to GTK and to a
 * FullScreenMode built on the same frame. Methods that need the frame check it first, and those
 * with an output reset it before that check. SetFullScreen finishes through UpdateLayout, and
 * GetViewSizeDip converts what GetViewSize found. Start and Stop share m_motion, which stays set
 * from a Start until the next Stop.
 */
#include "shell/win/QXWinMFCApplicationClient.h"

#include "app/slideshow/QXDipScale.h"
#include "framework/core/QXSystemQueries.h"
#include "platform/UiThread.h"
#include "shell/win/FullScreenMode.h"

#include <new>

// The parameter has been moved from by the time m_fullScreenMode is built, so that one reads
// m_frame, which is declared earlier and therefore already set.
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
        // The failed allocation left the old, unregistered source in place; dropping it lets a
        // later Stop answer False.
        m_motion.reset();
        return QXResult::Failed;
    }
    // When this fails the source is still held, so the next Stop or Start unregisters it.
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
    // GTK reports 1 x 1 for a widget never laid out, so positive sides alone do not prove a
    // layout.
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
    // At 144 DPI, 300 x 150 pixels become 200 x 100.
    const float dpi = GetScreenDPI();
    size.width = PixelsToDips(size.width, dpi);
    size.height = PixelsToDips(size.height, dpi);
    return QXResult::Ok;
}

QXResult QXWinMFCApplicationClient::GetDisplayOrientation(QXDisplayOrientation& orientation) {
    orientation = QXDisplayOrientation::Landscape;
    // A null window is passed on, so this query answers even without a frame.
    const GdkRectangle geometry = MonitorOfWindow(m_frame ? m_frame->Native() : nullptr);
    if (geometry.width <= 0 || geometry.height <= 0)
        return QXResult::False;
    // The comparison is strict: a square monitor counts as Landscape.
    if (geometry.height > geometry.width)
        orientation = QXDisplayOrientation::Portrait;
    return QXResult::Ok;
}
