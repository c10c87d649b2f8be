#include "app/pages/QXGlimmerboxApplicationActivity.h"
#include "app/pages/testing/QXTestGlimmerboxApplicationService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using qxtesting::ScopedEnvironment;
using qxtesting::TemporaryFolder;

std::optional<std::string> ResourceFolder() {
    const char* variable = std::getenv("GLIMMERBOX_RESOURCES");
    return variable && *variable ? std::string(variable) : std::string(GLIMMERBOX_SOURCE_DIR) + "/resources";
}

// The create and start steps as the program runs them give the
// application's texts in the user's language.
TEST(QXGlimmerboxLocaleTest, TheStartStepFillsTheApplicationsTexts) {
    SetUiThreadToCurrent(); // the services end on the UI thread
    TemporaryFolder data{"qxlocale-app"};
    ScopedEnvironment dataHome("XDG_DATA_HOME", data.String());
    ScopedEnvironment resources("GLIMMERBOX_RESOURCES", ResourceFolder());
    ScopedEnvironment locale("LC_ALL", "ja_JP.UTF-8");

    auto& manager = GetServiceManager();
    EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                  std::make_shared<QXTestGlimmerboxApplicationService>()),
              QXResult::Ok);
    QXGlimmerboxApplicationActivity activity;
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
              QXResult::Ok);
    ASSERT_EQ(activity.OnStart(), QXResult::Ok);

    EXPECT_EQ(std::wstring(GetLocalizedString(L"string.QXPhotoSitePicasa.000000")),
              L"Picasa ウェブ アルバム");
    EXPECT_EQ(std::wstring(GetLocalizedString(L"string.QXHomeView.000009")),
              L"%1% の新しいバージョンがあります。");
    // What the user is told when no program opens a photo or an album.
    EXPECT_EQ(std::wstring(GetLocalizedString(L"string.QXDesktopHandOff.000000")).substr(0, 12),
              L"これを開けるプログラムが");
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
}

} // namespace
