#pragma once

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A fixture for the locale tests: a fresh resource folder registered through
// a directory service, an application named "Glimmerbox", and a helper that
// writes files below the resource folder. The registry is emptied after each
// test.
class QXLocaleTestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_resources);
        auto directories = std::make_shared<QXTestDirectoryService>(m_resources, m_folder.String() + "/user");
        ASSERT_EQ(directories->Initialize(), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
    }
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    // Writes `bytes` to the file at `relative` below the resource folder,
    // making its folders; returns its full path.
    std::string Write(const std::string& relative, const std::string& bytes) {
        return WriteAt(m_resources + "/" + relative, bytes);
    }
    // The same for any path.
    static std::string WriteAt(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        EXPECT_TRUE(out.good()) << path;
        return path;
    }

    qxtesting::TemporaryFolder m_folder{"qxlocale"};
    std::string m_resources = m_folder.String() + "/resources";
};
