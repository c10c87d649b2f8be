#pragma once

#include "framework/core/QXListeners.h"
#include "framework/view/IQXApplicationBarService.h"
#include "shell/win/FullScreenEdges.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace platform {
class MainFrameWindow;
}

// Full screen of the main window: the window manager's full-screen state on
// the window's monitor (the window is also put over the whole monitor
// itself, for a display without a window manager). Entering keeps the
// window's placement and hides the bars; leaving puts the window back, into
// the work area of a monitor that is still there, and shows the bars.
//
// In full screen the pointer at the top or bottom edge of the monitor brings
// hidden bars back, and a swipe in from the top or bottom edge shows or
// hides them (FullScreenEdges); the input still reaches the window. When the
// monitors change in full screen, the window covers its monitor as it is
// now. UI thread only.
class FullScreenMode final : public EQXWinMFCHookInputMouse,
                             public std::enable_shared_from_this<FullScreenMode> {
public:
    using BarsGetter = std::function<std::shared_ptr<IQXApplicationBarService>()>;
    // The geometry of the monitor the window is on (empty without one).
    using MonitorGetter = std::function<GdkRectangle(GtkWindow*)>;

    // Without a getter the bars are the registered application bar service,
    // and the monitor is MonitorOfWindow's.
    explicit FullScreenMode(std::weak_ptr<platform::MainFrameWindow> frame, BarsGetter bars = {},
                            MonitorGetter monitor = {});
    ~FullScreenMode() override;
    FullScreenMode(const FullScreenMode&) = delete;
    FullScreenMode& operator=(const FullScreenMode&) = delete;

    // Enters or leaves full screen when that changes the state; then tells
    // every EQXApplicationClient listener OnFullScreenChanged (on), also
    // when nothing changed.
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_in; }
    // A monitor came, went or changed its geometry: in full screen the
    // window covers its monitor again (another one when its own is gone)
    // and the edges are those of that monitor; nothing otherwise.
    void OnDisplayChange();
    // The window's place when full screen was entered.
    const GdkRectangle& SavedRectangle() const { return m_saved; }
    const FullScreenEdges& Edges() const { return m_edges; }

    // EQXWinMFCHookInputMouse: watches the pointer and touches at the
    // monitor's edges; never takes the event.
    QXResult OnHookInputMouse(const QXPlatformMessage& message, bool& handled) override;

private:
    void Enter();
    void Leave();
    // Puts the window over its monitor.
    void CoverMonitor(GtkWindow* window);
    void ShowEdges();
    void HideEdges();
    void SetBarsVisible(bool visible);
    void ToggleBars();
    bool AreBarsVisible();

    std::weak_ptr<platform::MainFrameWindow> m_frame;
    BarsGetter m_bars;
    MonitorGetter m_monitor;
    bool m_in = false;
    bool m_listening = false;
    GdkRectangle m_saved{0, 0, 0, 0};
    FullScreenEdges m_edges;
};

// The geometry of the monitor that shows most of `window` (the primary one,
// else the first, when it shows none or is null); empty without monitors.
GdkRectangle MonitorOfWindow(GtkWindow* window);
