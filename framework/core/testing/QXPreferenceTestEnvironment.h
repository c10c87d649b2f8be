#pragma once

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// The registry a preference service needs, over a fresh folder: the
// directory service (resources in <folder>/resources, the user's folder in
// <folder>/user), an application named "Glimmerbox" and the event service.
// The default files are written by the test (WriteDefaults) or taken from
// the source tree (UseSourceResources before SetUp's registration is used).
class QXPreferenceTestEnvironment : public ::testing::Test {
protected:
    void SetUp() override { Register(m_folder.String() + "/resources"); }
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // Re-registers the directory service over the source tree's resources.
    void UseSourceResources() {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        Register(std::string(GLIMMERBOX_SOURCE_DIR) + "/resources");
    }

    std::filesystem::path FrameworkFile() const { return m_resourceRoot + "/settings/Vantile/Prefs.xml"; }
    std::filesystem::path ApplicationFile() const {
        return m_resourceRoot + "/settings/Glimmerbox/Prefs.xml";
    }
    std::filesystem::path UserFile() const { return UserFolder() / "Prefs.xml"; }
    std::filesystem::path UserFolder() const { return m_folder.Path() / "user" / "settings"; }

    // Writes a Prefs.xml holding `body` (Pref elements) inside its root.
    static void WritePrefs(const std::filesystem::path& file, const std::string& body) {
        WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs>\n" + body + "</Prefs>\n");
    }
    static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteDefaults(const std::string& framework, const std::string& application) {
        WritePrefs(FrameworkFile(), framework);
        WritePrefs(ApplicationFile(), application);
    }

    // A new, initialised preference service (not registered).
    std::shared_ptr<QXXMLPreferenceService> Start(QXResult expected = QXResult::Ok) {
        auto service = std::make_shared<QXXMLPreferenceService>();
        EXPECT_EQ(service->Initialize(), expected);
        return service;
    }

    qxtesting::TemporaryFolder m_folder{"qxprefs"};
    std::string m_resourceRoot;

private:
    void Register(const std::string& resources) {
        m_resourceRoot = resources;
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(resources, m_folder.String() + "/user");
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    }
};
