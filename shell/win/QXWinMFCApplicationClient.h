#pragma once

#include "framework/core/IQXApplicationService.h"
#include "platform/MainFrameWindow.h"
#include "shell/win/FullScreenMode.h"
#include "shell/win/WinMFCApplicationMotionEvent.h"

#include <memory>

// The main frame window as the portable code sees it. While started it turns
// clicks on the active view into motion events. Without a frame every
// operation that needs one answers NotAvailable with its outputs at their
// first values. UI thread.
class QXWinMFCApplicationClient final : public IQXApplicationClient {
public:
    explicit QXWinMFCApplicationClient(std::shared_ptr<platform::MainFrameWindow> frame);

    // Start makes a new source of motion events and registers it (a second
    // Start replaces the source it held); Stop unregisters it and lets it go
    // (False when there is none).
    QXResult Start() override;
    QXResult Stop() override;
    // Lays the window out again now, and once more with a full repaint a
    // moment later (asking again before then postpones that one).
    QXResult UpdateLayout() override;
    // Repaints the whole window, its bars and pages included.
    QXResult Redraw();
    QXResult IsFullScreen(bool& fullScreen) override;
    // Switches full screen, then as UpdateLayout.
    QXResult SetFullScreen(bool fullScreen) override;
    // The active view's size in device-independent pixels (96 per inch),
    // each side to the nearest integer; as GetViewSize otherwise.
    QXResult GetViewSizeDip(QXSize& size) override;
    // The view's size in device pixels: the content area every page is laid
    // over; the window's own size until the area has one.
    QXResult GetViewSize(QXSize& size) override;
    // Landscape or portrait from the geometry of the window's monitor (the
    // primary one while the window is not shown): the display's rotation
    // itself is not told apart from its shape, so the flipped ones are never
    // given. False, with Landscape, when there is no monitor.
    QXResult GetDisplayOrientation(QXDisplayOrientation& orientation) override;
    // The monitors changed: a full-screen window covers its monitor again.
    void OnDisplayChanged();

private:
    std::shared_ptr<platform::MainFrameWindow> m_frame;
    std::shared_ptr<WinMFCApplicationMotionEvent> m_motion;
    std::shared_ptr<FullScreenMode> m_fullScreenMode;
};
