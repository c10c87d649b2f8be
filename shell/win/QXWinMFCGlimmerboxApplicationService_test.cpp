/*
 * Checks how the service appends its version text and when it hears theme changes. The second test
 * counts UpdateLayout calls on a client given to the service's constructor, firing EQXTheme
 * through the event service before Initialize, between Initialize and Terminate, and after; the
 * count goes 0, 1, 1.
 */
#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/testing/QXIdleApplicationClient.h"

#include "GlimmerboxVersion.h"

#include <gtest/gtest.h>

TEST(QXWinMFCGlimmerboxApplicationService, VersionIsTheAboutPageText) {
    QXWinMFCGlimmerboxApplicationService service(nullptr, nullptr, nullptr);
    std::wstring expected;
    FormatVersionString(GLIMMERBOX_VERSION_MAJOR, GLIMMERBOX_VERSION_MINOR, GLIMMERBOX_VERSION_PATCH, 0,
                        expected);
    std::wstring version = L"Version ";
    EXPECT_EQ(service.GetVersionString(version), QXResult::Ok);
    EXPECT_EQ(version, L"Version " + expected); // appended to what the caller holds
}

namespace {

// It is no QXWinMFCApplicationClient, so OnThemeChanged skips Redraw and only calls UpdateLayout.
class LayoutCountingClient final : public QXIdleApplicationClient {
public:
    QXResult UpdateLayout() override {
        ++layouts;
        return QXResult::Ok;
    }
    int layouts = 0;
};

} // namespace

// From Initialize to Terminate a theme change lays the window out again;
// before and after it does not.
TEST(QXWinMFCGlimmerboxApplicationService, ThemeChangesLayTheWindowOutWhileInitialized) {
    auto& manager = GetServiceManager();
    // Needed before Initialize, which ignores a failed AddEventListener and would return Ok
    // without listening.
    ASSERT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    auto client = std::make_shared<LayoutCountingClient>();
    // Has to be owned by a shared_ptr, since Initialize and Terminate call shared_from_this.
    auto service = std::make_shared<QXWinMFCGlimmerboxApplicationService>(nullptr, nullptr, client);
    const auto changeTheme = [] {
        FireEvent<EQXTheme>([](EQXTheme& listener) { return listener.OnThemeChanged(); });
    };

    changeTheme();
    EXPECT_EQ(client->layouts, 0);
    ASSERT_EQ(service->Initialize(), QXResult::Ok);
    changeTheme();
    EXPECT_EQ(client->layouts, 1);
    ASSERT_EQ(service->Terminate(), QXResult::Ok);
    changeTheme();
    EXPECT_EQ(client->layouts, 1);
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
}
