/*
 * Checks the drawing of temporary files against real files on disk, with a directory service
 * rooted in a scratch folder. The fixture registers that service, brings the manager up and
 * afterwards takes it down again. Tests about taken names first freeze the clock, then draw one
 * name to learn the current count and occupy the counts that follow. Since the counter runs on
 * through the whole process, expectations are relative to a name drawn earlier in the same test.
 */
#include "framework/core/QXTemporaryFile.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using qxtesting::TemporaryFolder;

unsigned Mode(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask keeps the permission, set-id and sticky bits and drops the file type, so a regular
    // file made with 0600 compares equal to 0600.
    return st.st_mode & 07777;
}

// A name split into its time stamp and count.
struct Name {
    std::string stamp;
    unsigned long count = 0;
};

Name Split(const LQXPath& path) {
    std::string file = path.GetPath().filename().string();
    std::smatch m;
    // The count is padded to six digits but not cut there, so the pattern also takes longer ones.
    static const std::regex form(R"((\d{8}T\d{6})_(\d{6,})\.tmp)");
    EXPECT_TRUE(std::regex_match(file, m, form)) << file;
    // A failed EXPECT_TRUE does not leave the function, so without this return the lines below
    // would hand an empty string to stoul, which throws.
    if (m.empty())
        return {};
    return {m[1].str(), std::stoul(m[2].str())};
}

std::string NameFor(const std::string& stamp, unsigned long count) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%06lu.tmp", stamp.c_str(), count);
    return name;
}

class QXTemporaryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_user = m_folder.String() + "/Vantile/Glimmerbox";
        m_temporary = m_user + "/temporary";
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(
                      std::make_shared<QXTestDirectoryService>(m_folder.String() + "/resources", m_user)),
                  QXResult::Ok);
        EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
    }
    void TearDown() override {
        // The clock is a process-wide setting that outlives the fixture; left in place, it would
        // go on naming the files of later tests.
        SetTemporaryFileClock(nullptr);
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }

    // A clock that stands still, so that every name is drawn in one second
    // however long the machine takes.
    static std::time_t StillClock() { return 1700000000; }

    // Draws one name and makes files (holding `text`) under the `count`
    // names that come after it in the same second, as another process
    // would. Gives the name drawn.
    Name TakeNextNames(unsigned long count, const std::string& text) {
        LQXPath drawn;
        // This draw also has the temporary folder made, so the streams below have a place to
        // write.
        EXPECT_TRUE(GetTemporaryFilePath(drawn));
        Name last = Split(drawn);
        // With the clock still, the coming names are known: after a draw of count 7 and `count` 3,
        // files are made for 8, 9 and 10.
        for (unsigned long n = 1; n <= count; ++n)
            std::ofstream(m_temporary + "/" + NameFor(last.stamp, last.count + n)) << text;
        return last;
    }

    TemporaryFolder m_folder{"qxtemporary"};
    std::string m_user;
    std::string m_temporary;
};

TEST_F(QXTemporaryFileTest, ClaimsAFreshOwnerOnlyFileInTheTemporaryFolder) {
    LQXPath first;
    ASSERT_TRUE(GetTemporaryFilePath(first));
    EXPECT_EQ(first.GetPath().parent_path(), m_temporary);
    EXPECT_EQ(Mode(m_temporary), 0700u);
    EXPECT_EQ(Mode(m_user), 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(first.GetPath()));
    EXPECT_EQ(std::filesystem::file_size(first.GetPath()), 0u);
    EXPECT_EQ(Mode(first.GetPath()), 0600u);

    LQXPath second;
    ASSERT_TRUE(GetTemporaryFilePath(second));
    EXPECT_EQ(Split(second).count, Split(first).count + 1);

    LQXPath picture;
    ASSERT_TRUE(GetTemporaryFilePath(picture, L"jpg"));
    EXPECT_EQ(picture.GetPath().extension(), ".jpg");
    EXPECT_TRUE(std::filesystem::is_regular_file(picture.GetPath()));
}

TEST_F(QXTemporaryFileTest, ManyThreadsNeverShareAPath) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 150;
    std::vector<std::vector<std::string>> found(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&found, t] {
            for (int i = 0; i < kCalls; ++i) {
                LQXPath path;
                // A failed call adds nothing, so it shows up after the join as a list shorter than
                // kCalls. Each thread writes only to its own element of `found`, which needs no
                // lock because the outer vector is not resized.
                if (GetTemporaryFilePath(path))
                    found[t].push_back(path.GetPath().string());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& paths : found) {
        EXPECT_EQ(paths.size(), static_cast<size_t>(kCalls));
        distinct.insert(paths.begin(), paths.end());
    }
    // The set merges equal paths, so one shared path would leave fewer than 8 * 150 = 1200
    // entries.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kCalls));
    for (const std::string& path : distinct)
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

// Files of the coming names are made beforehand (as another process would).
// The ones that exist are skipped and keep their contents.
TEST_F(QXTemporaryFileTest, SkipsNamesThatExist) {
    SetTemporaryFileClock(StillClock);
    Name last = TakeNextNames(3, "theirs");
    LQXPath path;
    ASSERT_TRUE(GetTemporaryFilePath(path));
    Name got = Split(path);
    EXPECT_EQ(got.stamp, last.stamp);
    // With a last count of 5, the names 6, 7 and 8 are taken and the fourth try gets 9.
    EXPECT_EQ(got.count, last.count + 4);
    for (unsigned long n = 1; n <= 3; ++n) {
        std::ifstream in(m_temporary + "/" + NameFor(last.stamp, last.count + n));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, "theirs");
    }
}

TEST_F(QXTemporaryFileTest, GivesUpAfterAHundredTakenNames) {
    SetTemporaryFileClock(StillClock);
    // Exactly as many names as one call tries; with 99 taken, the last try would still succeed.
    TakeNextNames(100, "x");
    LQXPath path(L"/kept");
    EXPECT_FALSE(GetTemporaryFilePath(path));
    std::wstring text;
    path.GetString(text);
    EXPECT_EQ(text, L"/kept");
}

TEST_F(QXTemporaryFileTest, FailsWhenTheTemporaryFolderCannotBeMade) {
    std::filesystem::create_directories(m_user);
    // A regular file now holds the folder's path, so no directory can be made there.
    std::ofstream(m_temporary) << "a file where the folder goes";
    LQXPath path(L"/kept");
    EXPECT_FALSE(GetTemporaryFilePath(path));
    std::wstring text;
    path.GetString(text);
    EXPECT_EQ(text, L"/kept");
}

TEST(QXTemporaryFileWithoutServiceTest, FailsWithoutADirectoryService) {
    LQXPath path;
    EXPECT_FALSE(GetTemporaryFilePath(path));
}

} // namespace
