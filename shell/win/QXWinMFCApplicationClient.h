#pragma once

#include "framework/core/IQXApplicationService.h"
#include "platform/MainFrameWindow.h"
#include "shell/win/WinMFCApplicationMotionEvent.h"

#include <memory>

// The main frame window as the portable code sees it. While started it turns
// clicks on the active view into motion events.
class QXWinMFCApplicationClient final : public IQXApplicationClient {
public:
    explicit QXWinMFCApplicationClient(std::shared_ptr<platform::MainFrameWindow> frame);

    // Start makes a new source of motion events and registers it (a second
    // Start replaces the source it held); Stop unregisters it and lets it go
    // (False when there is none).
    QXResult Start() override;
    QXResult Stop() override;
    QXResult UpdateLayout() override { return QXResult::Ok; }
    QXResult IsFullScreen(bool& fullScreen) override;
    QXResult SetFullScreen(bool fullScreen) override;
    QXResult GetViewSizeDip(QXSize& size) override;
    QXResult GetViewSize(QXSize& size) override;
    QXResult GetDisplayOrientation(QXDisplayOrientation& orientation) override;

private:
    std::shared_ptr<platform::MainFrameWindow> m_frame;
    std::shared_ptr<WinMFCApplicationMotionEvent> m_motion;
    bool m_fullScreen = false;
};
