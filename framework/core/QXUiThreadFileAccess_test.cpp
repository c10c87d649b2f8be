// The UI thread's file check as the program has it: the directory service
// files the program's own folders, and a look at a file on the UI thread is
// noted exactly when the file is none of them; a worker's look never is.
#include "framework/core/QXUiThreadFileAccess.h"

#include "framework/core/LQXPath.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class QXUiThreadFileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file :
             {"resources/templates/page.html", "resources-other/page.html", "user/photo.jpg",
              "user/settings/Prefs.xml", "user-other/settings/Prefs.xml"}) {
            fs::create_directories((m_root.Path() / file).parent_path());
            std::ofstream(m_root.Path() / file) << "x";
        }
        m_directories = std::make_shared<QXTestDirectoryService>(m_root.String() + "/resources",
                                                                 m_root.String() + "/user");
        ASSERT_EQ(m_directories->Initialize(), QXResult::Ok); // files the program's own folders
        SetUiThreadToCurrent();
    }
    void TearDown() override { ForgetUiThread(); }

    // The paths looked at, and noted, while the recorder lives.
    std::vector<std::string> Noted() {
        std::lock_guard lock(m_lock);
        return m_noted;
    }
    static bool LookAt(const std::string& native) { return LQXPath(ToWide(native)).Exists(); }

    qxtesting::TemporaryFolder m_root{"qxuifiles"};
    std::shared_ptr<QXTestDirectoryService> m_directories;
    std::mutex m_lock;
    std::vector<std::string> m_noted;
    QXUiThreadFileAccessRecorder m_recorder{[this](const char*, const std::string& native) {
        std::lock_guard lock(m_lock);
        m_noted.push_back(native);
    }};
};

TEST_F(QXUiThreadFileAccessTest, TheUiThreadIsToldOfEachOutsideFileAndAWorkerOfNone) {
    const std::string root = m_root.String();
    const struct {
        std::string path;
        bool noted;
    } cases[] = {
        {root + "/resources/templates/page.html", false}, // shipped with the program
        {root + "/resources", false},
        {root + "/user/settings/Prefs.xml", false}, // the program writes it
        {root + "/user", false},                    // the user folder itself, made at start
        {root + "/user/", false},
        {"", false},                                     // names nothing
        {root + "/user/photo.jpg", true},                // the user folder is no own folder below
        {root + "/resources-other/page.html", true},     // a folder whose name only begins alike
        {root + "/user-other/settings/Prefs.xml", true}, // as above
        {root + "/resources/../resources-other/page.html", true},
        {root, true},
        {"/etc/hostname", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_noted.clear();
        (void)LookAt(c.path);
        EXPECT_EQ(Noted().size(), c.noted ? 1u : 0u);
    }
    m_noted.clear();
    std::thread worker([&] { EXPECT_TRUE(LookAt(root + "/user/photo.jpg")); });
    worker.join();
    EXPECT_TRUE(Noted().empty()) << "a worker's look was taken for the UI thread's";
}

} // namespace
