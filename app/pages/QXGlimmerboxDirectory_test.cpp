/*
 * Checks the photos-folder provider in two settings: added to a live directory service by the
 * application's start steps, and called directly on its own. The first shows where the folder
 * lands on disk and when it is created, the others what a caller gets when there is no entry.
 * Services live in the process-wide manager, so the fixture terminates them after each test.
 */
#include "app/pages/QXGlimmerboxDirectory.h"

#include "app/pages/QXGlimmerboxApplicationActivity.h"
#include "app/pages/testing/QXTestGlimmerboxApplicationService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

using qxtesting::ScopedEnvironment;
using qxtesting::TemporaryFolder;

class QXGlimmerboxDirectoryTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    TemporaryFolder m_folder{"qxphotos"};
    // Initialised in declaration order: the data path needs the folder, and the variable needs the
    // path. All three outlive TearDown, so the services end while they are still in place.
    std::string m_data = m_folder.String() + "/data";
    ScopedEnvironment m_dataVariable{"XDG_DATA_HOME", m_data};
};

// The start step as the application runs it: every service initialised,
// then the application's provider added.
TEST_F(QXGlimmerboxDirectoryTest, PhotosFolderIsBelowTheUserFolder) {
    auto& manager = GetServiceManager();
    EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                  std::make_shared<QXTestGlimmerboxApplicationService>()),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
              QXResult::Ok);
    QXGlimmerboxApplicationActivity activity;
    ASSERT_EQ(activity.OnStart(), QXResult::Ok);
    ASSERT_EQ(activity.OnStartApplication(), QXResult::Ok);

    std::shared_ptr<IQXDirectoryService> directories;
    ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
    LQXPath path;
    // Spelled out instead of using kQXDirPhotos, so a change of the constant's text fails here.
    // The false asks for the path without creating the folder.
    ASSERT_EQ(directories->GetDirectory(L"_____QXDIR_Photos_____", path, false), QXResult::Ok);
    const std::string photos = m_data + "/Vantile/Glimmerbox/photos";
    EXPECT_EQ(path.GetPath(), photos);
    EXPECT_FALSE(std::filesystem::exists(photos));
    ASSERT_EQ(directories->GetDirectory(L"_____QXDIR_Photos_____", path, true), QXResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(photos.c_str(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits too, so the mode must be exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(QXGlimmerboxDirectoryTest, OneEntryOnly) {
    QXGlimmerboxDirectory provider;
    int count = 0;
    EXPECT_EQ(provider.GetCount(count), QXResult::Ok);
    EXPECT_EQ(count, 1);
    // The nearest indexes on either side of entry 0. The stale name shows that GetEntry clears it
    // before it rejects the index.
    for (int index : {1, -1}) {
        std::wstring name = L"stale";
        LQXPath path;
        EXPECT_EQ(provider.GetEntry(index, name, path), QXResult::InvalidArgument);
        EXPECT_TRUE(name.empty());
    }
}

TEST_F(QXGlimmerboxDirectoryTest, NoEntryWithoutAUserFolder) {
    QXGlimmerboxDirectory provider;
    std::wstring name = L"stale";
    LQXPath path;
    EXPECT_EQ(provider.GetEntry(0, name, path), QXResult::NotAvailable);
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(path.GetPath().empty());
}

} // namespace
