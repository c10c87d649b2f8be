/*
 * Checks the desktop activity in two passes over one expected list: first the static service
 * table, entry by entry, then the service manager after OnStart. The second pass looks each
 * interface name up and tests the class of the object it gets. What OnStart registered is
 * terminated at the end.
 */
#include "shell/win/QXWinMFCGlimmerboxApplicationActivity.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/core/win/QXWinMFCUpdateService.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/QXWinMFCApplicationBarService.h"
#include "shell/win/QXWinMFCHookInputService.h"
#include "shell/win/QXWinMFCMenuService.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QXWinMFCGlimmerboxApplicationActivityTest = platform::testing::GtkFixture;

// Goes by the object's dynamic type, so a null pointer gives false, as does another class behind
// the same interface.
template <typename Service> bool Is(const std::shared_ptr<IQXService>& service) {
    return std::dynamic_pointer_cast<Service>(service) != nullptr;
}

// The table lists the desktop services in their order of registration, and
// after the start step each is found under its interface as the desktop's
// own class; none is started yet.
TEST_F(QXWinMFCGlimmerboxApplicationActivityTest, StartRegistersTheTableOfDesktopServices) {
    struct Row {
        const char* interfaceName;
        std::function<bool(const std::shared_ptr<IQXService>&)> isClass;
    };
    const std::vector<Row> rows = {
        {IQXDirectoryService::kInterfaceName, Is<QXWinMFCDirectoryService>},
        {IQXApplicationBarService::kInterfaceName, Is<QXWinMFCApplicationBarService>},
        {IQXMessageCallbackService::kInterfaceName, Is<QXWinMFCMessageCallbackService>},
        {IQXUpdateService::kInterfaceName, Is<QXWinMFCUpdateService>},
        {IQXMenuService::kInterfaceName, Is<QXWinMFCMenuService>},
        {IQXHttpClientFactoryService::kInterfaceName, Is<QXWinMFCHttpClientFactoryService>},
        {IQXWinMFCHookInputService::kInterfaceName, Is<QXWinMFCHookInputService>},
    };
    const auto table = QXWinMFCGlimmerboxApplicationActivity::ServiceTable();
    // Has to stop the test on a mismatch: the loop below indexes table up to rows.size(), and a
    // shorter table would be read past its end.
    ASSERT_EQ(table.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(table[i].interfaceName, rows[i].interfaceName) << "row " << i;

    QXWinMFCGlimmerboxApplicationActivity activity;
    ASSERT_EQ(activity.OnStart(), QXResult::Ok);
    int count = 0;
    ASSERT_EQ(GetServiceManager().GetServiceCount(count), QXResult::Ok);
    // Seven rows, so seven services: one registered beyond the table would pass the lookups below
    // and show only here.
    EXPECT_EQ(count, int(rows.size()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.interfaceName);
        std::shared_ptr<IQXService> service;
        ASSERT_EQ(GetServiceManager().GetService(row.interfaceName, service), QXResult::Ok);
        EXPECT_TRUE(row.isClass(service));
    }
    // QXWinMFCHookInputService installs the hooks in its Initialize, so their absence shows that
    // OnStart registered it without initializing it.
    EXPECT_FALSE(AreInputHooksInstalled());
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

} // namespace
