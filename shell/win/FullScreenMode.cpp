#include "shell/win/FullScreenMode.h"

#include "framework/core/QXEventService.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"

#include <cmath>

GdkRectangle MonitorOfWindow(GtkWindow* window) {
    // The window's own display: a window may live on another than the default.
    GdkDisplay* display = window ? gtk_widget_get_display(GTK_WIDGET(window)) : gdk_display_get_default();
    if (!display)
        return {0, 0, 0, 0};
    // The one monitor of a display is every window's: the X server is not
    // asked where the window lies (two round trips, which a busy server
    // answers late while the UI thread waits; every opened album asks).
    GdkWindow* native = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    GdkMonitor* monitor = nullptr;
    if (gdk_display_get_n_monitors(display) == 1)
        monitor = gdk_display_get_monitor(display, 0);
    else if (native)
        monitor = gdk_display_get_monitor_at_window(display, native);
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle geometry{0, 0, 0, 0};
    if (monitor)
        gdk_monitor_get_geometry(monitor, &geometry);
    return geometry;
}

FullScreenMode::FullScreenMode(std::weak_ptr<platform::MainFrameWindow> frame, BarsGetter bars,
                               MonitorGetter monitor)
    : m_frame(std::move(frame)), m_bars(std::move(bars)), m_monitor(std::move(monitor)) {
    if (!m_monitor)
        m_monitor = MonitorOfWindow;
    if (!m_bars) {
        m_bars = [] {
            std::shared_ptr<IQXApplicationBarService> service;
            return GetApplicationBarService(service) == QXResult::Ok ? service : nullptr;
        };
    }
}

FullScreenMode::~FullScreenMode() = default;

void FullScreenMode::SetFullScreen(bool on) {
    platform::AssertUiThread("FullScreenMode::SetFullScreen");
    if (m_in && !on) {
        HideEdges();
        Leave();
    } else if (!m_in && on) {
        Enter();
        ShowEdges();
    }
    FireEvent<EQXApplicationClient>(
        [on](EQXApplicationClient& listener) { return listener.OnFullScreenChanged(on); });
}

void FullScreenMode::Enter() {
    auto frame = m_frame.lock();
    if (m_in || !frame)
        return;
    GtkWindow* window = frame->Native();
    gtk_window_get_position(window, &m_saved.x, &m_saved.y);
    gtk_window_get_size(window, &m_saved.width, &m_saved.height);
    frame->SavePlacement();
    m_in = true;
    gtk_window_fullscreen(window);
    CoverMonitor(window);
    SetBarsVisible(false);
}

void FullScreenMode::CoverMonitor(GtkWindow* window) {
    const GdkRectangle monitor = m_monitor(window);
    if (monitor.width > 0 && monitor.height > 0) {
        gtk_window_move(window, monitor.x, monitor.y);
        gtk_window_resize(window, monitor.width, monitor.height);
    }
}

void FullScreenMode::OnDisplayChange() {
    platform::AssertUiThread("FullScreenMode::OnDisplayChange");
    auto frame = m_frame.lock();
    if (!m_in || !frame)
        return;
    // The window manager keeps a full-screen window on its monitor itself;
    // without one the window would keep the old monitor's place and size.
    CoverMonitor(frame->Native());
    HideEdges();
    ShowEdges();
}

void FullScreenMode::Leave() {
    auto frame = m_frame.lock();
    if (!m_in || !frame)
        return;
    m_in = false;
    GtkWindow* window = frame->Native();
    gtk_window_unfullscreen(window);
    // Back into the work area of a monitor that is still there, on both
    // axes, shrunk where it no longer fits.
    (void)frame->RestorePlacement(); // kept at entry
    SetBarsVisible(true);
}

void FullScreenMode::ShowEdges() {
    auto frame = m_frame.lock();
    if (!frame)
        return;
    const GdkRectangle monitor = m_monitor(frame->Native());
    m_edges.SetMonitor({monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height});
    if (!m_listening) {
        // Adding a listener always succeeds.
        (void)AddEventListener<EQXWinMFCHookInputMouse>(shared_from_this());
        m_listening = true;
    }
}

void FullScreenMode::HideEdges() {
    if (m_listening) {
        // Added once by ShowEdges; an event service gone already has none.
        (void)RemoveEventListener<EQXWinMFCHookInputMouse>(shared_from_this());
        m_listening = false;
    }
    m_edges = FullScreenEdges{};
}

QXResult FullScreenMode::OnHookInputMouse(const QXPlatformMessage& message, bool& handled) {
    handled = false;
    auto* event = static_cast<const GdkEvent*>(message.nativeEvent);
    if (!event || !m_in)
        return QXResult::Ok;
    switch (event->type) {
    case GDK_MOTION_NOTIFY: {
        const FullScreenEdges::Edge edge =
            m_edges.PointerEdge(static_cast<int>(std::floor(event->motion.x_root)),
                                static_cast<int>(std::floor(event->motion.y_root)));
        if (edge != FullScreenEdges::kNone && !AreBarsVisible())
            SetBarsVisible(true);
        break;
    }
    case GDK_TOUCH_BEGIN:
        m_edges.TouchDown(reinterpret_cast<std::uintptr_t>(event->touch.sequence),
                          static_cast<int>(std::floor(event->touch.x_root)),
                          static_cast<int>(std::floor(event->touch.y_root)));
        break;
    case GDK_TOUCH_UPDATE: {
        const FullScreenEdges::Edge edge =
            m_edges.TouchMoved(reinterpret_cast<std::uintptr_t>(event->touch.sequence),
                               static_cast<int>(std::floor(event->touch.x_root)),
                               static_cast<int>(std::floor(event->touch.y_root)));
        if (edge == FullScreenEdges::kTop || edge == FullScreenEdges::kBottom)
            ToggleBars();
        break;
    }
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
        m_edges.TouchUp(reinterpret_cast<std::uintptr_t>(event->touch.sequence));
        break;
    default:
        break;
    }
    return QXResult::Ok;
}

bool FullScreenMode::AreBarsVisible() {
    bool visible = false;
    auto bars = m_bars();
    return bars && bars->IsVisible(visible) == QXResult::Ok && visible;
}

void FullScreenMode::SetBarsVisible(bool visible) {
    if (auto bars = m_bars())
        (void)bars->SetVisible(visible); // no bars yet, or a slide running: they stay as they are
}

void FullScreenMode::ToggleBars() {
    SetBarsVisible(!AreBarsVisible());
}
