#pragma once

#include "framework/core/IQXApplicationService.h"
#include "platform/MainFrameWindow.h"

#include <memory>

// The main frame window as the portable code sees it.
class QXWinMFCApplicationClient final : public IQXApplicationClient {
public:
    explicit QXWinMFCApplicationClient(std::shared_ptr<platform::MainFrameWindow> frame);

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
    bool m_fullScreen = false;
};
