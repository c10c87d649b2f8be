#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"

#include "framework/core/QXSystemQueries.h"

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
