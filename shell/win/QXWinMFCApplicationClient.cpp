#include "shell/win/QXWinMFCApplicationClient.h"

#include "platform/UiThread.h"

QXWinMFCApplicationClient::QXWinMFCApplicationClient(std::shared_ptr<platform::MainFrameWindow> frame)
    : m_frame(std::move(frame)) {}

QXResult QXWinMFCApplicationClient::Start() {
    platform::AssertUiThread("QXWinMFCApplicationClient::Start");
    return m_frame ? QXResult::Ok : QXResult::NotAvailable;
}

QXResult QXWinMFCApplicationClient::Stop() {
    return QXResult::Ok;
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
    if (!m_frame)
        return QXResult::NotAvailable;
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
