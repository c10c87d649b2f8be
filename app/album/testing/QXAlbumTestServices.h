#pragma once

#include "app/album/QXPhotosFolder.h"
#include "app/album/testing/QXPumpedMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/QXTestFolder.h"
#include "framework/view/QXThemeService.h"

#include <gtest/gtest.h>

// The application's photos folder: "photos" in the test's user folder.
class QXTestPhotosDirectory : public IQXDirectory {
public:
    explicit QXTestPhotosDirectory(std::string root) : m_root(std::move(root)) {}
    QXResult GetCount(int& count) override {
        count = 1;
        return QXResult::Ok;
    }
    QXResult GetEntry(int, std::wstring& name, LQXPath& path) override {
        name = kQXDirPhotos;
        path = LQXPath(ToWide(m_root + "/photos"));
        return QXResult::Ok;
    }

private:
    std::string m_root;
};

// Registers the services that settings are read through, as the folder
// listing and the web sites read theirs: the application (Glimmerbox), the
// events and `preferences`, initialised here.
inline void RegisterSettingsServices(const std::shared_ptr<QXXMLPreferenceService>& preferences) {
    auto& manager = GetServiceManager();
    ASSERT_EQ(manager.RegisterService<IQXApplicationService>(
                  std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
              QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    ASSERT_EQ(preferences->Initialize(), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXPreferenceService>(preferences), QXResult::Ok);
}

// Registers the directory service (resources of the source tree, the photos
// folder in a fresh test folder), a pumped message-callback service and the
// given thread service; all go again at the end of the test.
class QXAlbumServicesTest : public ::testing::Test {
protected:
    void RegisterAlbumServices(std::shared_ptr<IQXService> threads) {
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", m_folder.Root());
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXMessageCallbackService>(m_callbacks), QXResult::Ok);
        if (threads) {
            ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
        }
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXTestPhotosDirectory>(m_folder.Root())),
                  QXResult::Ok);
    }
    // A theme service as the program has one, whose theme holds the
    // fallback picture that stands in for a photo that gives no thumbnail.
    void RegisterThemeService() {
        auto themes =
            std::make_shared<QXThemeService>(QXThemeSystem{[] { return 96.0f; }, [] { return false; }});
        ASSERT_EQ(themes->Initialize(), QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThemeService>(themes), QXResult::Ok);
    }
    void TearDown() override { (void)GetServiceManager().TerminateAll(); } // nothing to report at the end

    std::string PhotosFolder() const { return m_folder.Root() + "/photos"; }

    QXTestFolder m_folder;
    std::shared_ptr<QXPumpedMessageCallbackService> m_callbacks =
        std::make_shared<QXPumpedMessageCallbackService>();
};
