#pragma once

#include "framework/core/win/QXWinMFCApplicationActivity.h"

#include <memory>

namespace platform {
class MainFrameWindow;
}

// The platform activity: registers the services that need the desktop
// platform when the application starts, and has the pages shown in the main
// frame. Every other step does nothing.
class QXWinMFCGlimmerboxApplicationActivity : public QXWinMFCApplicationActivity {
public:
    // `frame` is the main frame that pages show in; without one no page can
    // make its window.
    explicit QXWinMFCGlimmerboxApplicationActivity(std::weak_ptr<platform::MainFrameWindow> frame = {})
        : m_frame(std::move(frame)) {}

    QXResult OnStart() override;

private:
    std::weak_ptr<platform::MainFrameWindow> m_frame;
};
