#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/win/QXWinMFCApplicationActivity.h"

#include <memory>
#include <span>

namespace platform {
class MainFrameWindow;
}

// The platform activity: registers the services that need the desktop
// platform when the application starts, and has the pages shown in the main
// frame. Every other step does nothing.
class QXWinMFCGlimmerboxApplicationActivity : public QXWinMFCApplicationActivity {
public:
    // One desktop service: the interface it is registered under and how it
    // is made (empty, its weak self-reference set; nothing is started).
    struct ServiceRow {
        const char* interfaceName;
        std::shared_ptr<IQXService> (*make)(const std::weak_ptr<platform::MainFrameWindow>& frame);
    };
    // The desktop services in the order OnStart registers them.
    static std::span<const ServiceRow> ServiceTable();

    // `frame` is the main frame that pages show in; without one no page can
    // make its window.
    explicit QXWinMFCGlimmerboxApplicationActivity(std::weak_ptr<platform::MainFrameWindow> frame = {})
        : m_frame(std::move(frame)) {}

    // Registers the table's services, then connects pages, canvases, the
    // sleep preventer and the monitors' size to the desktop.
    QXResult OnStart() override;

private:
    std::weak_ptr<platform::MainFrameWindow> m_frame;
};
