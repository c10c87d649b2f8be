/*
 * Runs the program's services once inside the test process, so that an account and slideshow
 * settings are in place for a later run. The services are registered, then initialised, then
 * started; only after that is the folder site asked to add an account, with a chooser that answers
 * without a dialog. The account's name is read back, the settings are saved, and the manager is
 * terminated.
 */
#include "shell/win/testing/LinkedFolder.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"

#include <gtest/gtest.h>

namespace shelltest {

std::string LinkFolderAsTheUserWould(const std::filesystem::path& root, const std::filesystem::path& pictures,
                                     int interval, bool keepDisplayAwake) {
    // Declared before the services and so destroyed after them, which keeps the setting in force
    // through TerminateAll.
    qxtesting::ScopedEnvironment data("XDG_DATA_HOME", (root / "data").string());
    auto& manager = GetServiceManager();
    auto preferences = std::make_shared<QXXMLPreferenceService>();
    auto photos = std::make_shared<QXPhotoService>();
    std::string unique;
    // A failed ASSERT returns from the function it is in, which must return void, hence the
    // lambda: a failure leaves only this block, TerminateAll still runs, and `unique` stays empty
    // if it was not yet read.
    [&] {
        ASSERT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
        ASSERT_EQ(photos->OnApplicationStarted(), QXResult::Ok); // makes the sites, reads the accounts

        const std::wstring folder = ToWide(pictures.string());
        QXPhotoSiteFolder::SetChooser([folder](const LQXPath&, LQXPath& chosen) {
            chosen = LQXPath(folder);
            return true;
        });
        std::shared_ptr<IQXPhotoSite> site;
        ASSERT_EQ(photos->FindSite(L"Folder", site), QXResult::Ok);
        // EXPECT, not ASSERT, so the chooser is reset below even when adding fails.
        EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
        QXPhotoSiteFolder::SetChooser({});
        std::shared_ptr<IQXPhotoAccount> account;
        // Index 0 is the new account provided the data folder held none before.
        ASSERT_EQ(photos->GetAccount(0, account), QXResult::Ok);
        std::wstring name;
        ASSERT_EQ(account->GetUniqueName(name), QXResult::Ok);
        unique = ToUTF8(name);

        EXPECT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.noSleep", keepDisplayAwake),
                  QXResult::Ok);
        EXPECT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", interval), QXResult::Ok);
        EXPECT_EQ(preferences->Save(), QXResult::Ok);
    }();
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
    return unique;
}

} // namespace shelltest
