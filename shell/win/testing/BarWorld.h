#pragma once

// The services the bars and the frame background ask: directories over a
// copy of the shipped themes (which a test may change) and a user folder,
// an application whose client's full-screen state the test sets, events,
// preferences, actions, message callbacks, and a theme service at the
// test's DPI and touch setting. Terminates them all at its end.

#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXThemeService.h"
#include "framework/view/testing/ViewServiceWorld.h"

#include <memory>
#include <string>

namespace shelltest {

class BarWorld {
public:
    // Without `messages`, the desktop's message-callback service.
    explicit BarWorld(float dpi = 96.0f, bool touch = false,
                      std::shared_ptr<IQXMessageCallbackService> messages = {});
    ~BarWorld();
    BarWorld(const BarWorld&) = delete;
    BarWorld& operator=(const BarWorld&) = delete;

    // Writes `bytes` to `relative` below the themes folder, making folders.
    void WriteTheme(const std::string& relative, const std::string& bytes) const;
    std::string ResourceRoot() const { return m_resources.String(); }

    std::shared_ptr<viewtest::FullScreenClient> client;
    std::shared_ptr<QXThemeService> theme;
    float dpi;
    bool touch;

private:
    qxtesting::TemporaryFolder m_resources{"qxbars"};
    qxtesting::TemporaryFolder m_user{"qxbaruser"};
};

} // namespace shelltest
