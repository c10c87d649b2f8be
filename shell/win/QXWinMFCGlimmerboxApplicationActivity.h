#pragma once

#include "framework/core/IQXApplicationService.h"

#include <memory>

namespace platform {
class MainFrameWindow;
}

// The platform activity: registers the services that need the desktop
// platform when the application starts, and has the pages shown in the main
// frame. Every other step does nothing.
class QXWinMFCGlimmerboxApplicationActivity : public IQXApplicationActivity {
public:
    // `frame` is the main frame that pages show in; without one no page can
    // make its window.
    explicit QXWinMFCGlimmerboxApplicationActivity(std::weak_ptr<platform::MainFrameWindow> frame = {})
        : m_frame(std::move(frame)) {}

    QXResult OnCreate() override { return QXResult::Ok; }
    QXResult OnStart() override;
    QXResult OnResume() override { return QXResult::Ok; }
    QXResult OnPause() override { return QXResult::Ok; }
    QXResult OnDestroy() override { return QXResult::Ok; }
    QXResult OnCreateApplication() override { return QXResult::Ok; }
    QXResult OnStartApplication() override { return QXResult::Ok; }
    QXResult OnResumeApplication() override { return QXResult::Ok; }
    QXResult OnPostStartApplication() override { return QXResult::Ok; }
    QXResult OnPauseApplication() override { return QXResult::Ok; }
    QXResult OnDestroyApplication() override { return QXResult::Ok; }

private:
    std::weak_ptr<platform::MainFrameWindow> m_frame;
};
