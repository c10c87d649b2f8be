/*
 * Ties the main window's frame to the application. The frame pulls its sizes and colours through a
 * callback, while resizes, monitor changes and input events are passed on to listener lists. The
 * constructor installs these hooks and the destructor clears them, both only when there is a
 * frame.
 */
#include "shell/win/MainFrameChrome.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXListeners.h"
#include "framework/view/IQXThemeService.h"
#include "platform/EventHook.h"
#include "platform/MainFrameWindow.h"
#include "shell/win/FrameColor.h"
#include "shell/win/QXWinMFCApplicationClient.h"

bool OfferToPreTranslateListeners(GdkEvent* event, GtkWindow* mainWindow) {
    if (!event || !mainWindow ||
        !(platform::IsKeyEvent(event->type) || platform::IsPointerEvent(event->type)) || !event->any.window)
        return false;
    // The main window has no GdkWindow until it is realized. Climbing to the top level lets events
    // from child windows, such as a bar's, count as the main window's.
    GdkWindow* main = gtk_widget_get_window(GTK_WIDGET(mainWindow));
    if (!main || gdk_window_get_toplevel(event->any.window) != main)
        return false;
    const QXPlatformMessage message{event, static_cast<int>(event->type)};
    return OfferEvent<EQXWinMFCPreTranslateMessage>(
        [&](EQXWinMFCPreTranslateMessage& listener, bool& handled) {
            return listener.OnPreTranslateMessage(message, handled);
        });
}

MainFrameChrome::MainFrameChrome(std::shared_ptr<platform::MainFrameWindow> frame)
    : m_frame(std::move(frame)) {
    if (!m_frame)
        return;
    // The theme and the touch mode are read each time the frame asks, so a change needs no new
    // callback.
    m_frame->SetFrameStyleSource([] {
        platform::MainFrameWindow::FrameStyle style;
        style.frame = GetThemeInteger(IsTouchUIEnabled() ? L"frame.touch.size" : L"frame.size");
        style.border = GetThemeInteger(L"frame.border.size");
        style.fullScreen = IsFullScreen();
        const FrameRgb colour = GetFrameColor(3, L"frame.border.color");
        style.red = colour.red;
        style.green = colour.green;
        style.blue = colour.blue;
        return style;
    });
    m_frame->SetResizedHandler([] {
        FireEvent<EQXApplication>([](EQXApplication& listener) { return listener.OnApplicationResized(); });
        FireEvent<EQXApplicationClient>(
            [](EQXApplicationClient& listener) { return listener.OnClientLayoutChanged(); });
    });
    // This handler captures this, so the destructor has to clear it.
    m_frame->SetDisplayChangedHandler([this] { OnDisplayChanged(); });
    // The filter holds a bare window pointer. m_frame keeps the frame alive until the destructor
    // has cleared the filter.
    platform::SetPreTranslateFilter([window = m_frame->Native()](GdkEvent* event) {
        return OfferToPreTranslateListeners(event, window);
    });
}

MainFrameChrome::~MainFrameChrome() {
    if (!m_frame)
        return;
    platform::SetPreTranslateFilter({});
    m_frame->SetDisplayChangedHandler({});
    m_frame->SetResizedHandler({});
    m_frame->SetFrameStyleSource({});
}

void MainFrameChrome::OnDisplayChanged() {
    std::shared_ptr<IQXApplicationClient> client;
    QXDisplayOrientation orientation = QXDisplayOrientation::Landscape;
    const bool hasClient = GetApplicationClient(client) == QXResult::Ok && client;
    // A full-screen window covers its monitor as it is now before anyone
    // lays it out.
    if (auto window = std::dynamic_pointer_cast<QXWinMFCApplicationClient>(client))
        window->OnDisplayChanged();
    // Without a client or a readable orientation the event is left out, but the window is still
    // laid out below.
    if (hasClient && client->GetDisplayOrientation(orientation) == QXResult::Ok)
        FireEvent<EQXApplicationClient>([orientation](EQXApplicationClient& listener) {
            return listener.OnDisplayOrientationChanged(orientation);
        });
    m_frame->RecalcLayout();
    m_frame->ScheduleRelayout();
}
