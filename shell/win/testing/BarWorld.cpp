/*
 * Builds a working set of application services around temporary folders, for tests of code that
 * finds its services through the shared manager. The constructor prepares the resource folder,
 * registers the services and only then initializes them together; the destructor terminates them
 * through the same manager. A failed step is reported as a test expectation and construction goes
 * on. WriteTheme changes the copied theme files, not the shipped ones.
 */
#include "shell/win/testing/BarWorld.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace shelltest {

namespace fs = std::filesystem;

namespace {

fs::path Shipped() {
    const char* variable = std::getenv("GLIMMERBOX_RESOURCES");
    // A variable that is set but empty counts as unset, and the source tree's resources are used.
    if (variable && *variable)
        return variable;
    return fs::path(GLIMMERBOX_SOURCE_DIR) / "resources";
}

} // namespace

BarWorld::BarWorld(float dpi, bool touch, std::shared_ptr<IQXMessageCallbackService> messages)
    : dpi(dpi), touch(touch) {
    std::error_code error;
    // Settings are only linked, so a write below that folder would reach the shipped files; themes
    // are copied because WriteTheme alters them.
    fs::create_directory_symlink(Shipped() / "settings", m_resources.Path() / "settings", error);
    EXPECT_FALSE(error) << error.message();
    fs::copy(Shipped() / "themes", m_resources.Path() / "themes", fs::copy_options::recursive, error);
    EXPECT_FALSE(error) << error.message();

    SetUiThreadToCurrent();
    auto& manager = GetServiceManager();
    client = std::make_shared<viewtest::FullScreenClient>();
    client->fullScreen = false;
    // The lambdas read the members at each call, not the constructor's parameters of the same
    // names, so a test can change dpi or touch later. They hold this, so the theme service must
    // not call them once the object is gone.
    theme = std::make_shared<QXThemeService>(
        QXThemeSystem{[this] { return this->dpi; }, [this] { return this->touch; }});
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(
                  std::make_shared<QXTestDirectoryService>(m_resources.String(), m_user.String())),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXApplicationService>(std::make_shared<QXTestApplicationService>(
                  L"Glimmerbox", L"Vantile", nullptr, nullptr, client)),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()), QXResult::Ok);
    if (!messages)
        messages = std::make_shared<QXWinMFCMessageCallbackService>();
    EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXThemeService>(theme), QXResult::Ok);
    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
}

BarWorld::~BarWorld() {
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

void BarWorld::WriteTheme(const std::string& relative, const std::string& bytes) const {
    const fs::path file = m_resources.Path() / "themes" / relative;
    fs::create_directories(file.parent_path());
    // Replaces the whole of a file already there, without newline translation.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << file;
}

} // namespace shelltest
