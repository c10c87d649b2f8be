/*
 * Checks the directory service against real folders below a temporary one: how tokens resolve,
 * which filing of a token counts, and what asking for creation does on disk. The fixture gives the
 * service a resources root and a user root and initialises it; its tests then look tokens up or
 * file more of them through a provider of fixed entries. Tests that need other roots or the
 * service manager build their own service. Initialize has to run before a lookup, since it files
 * the framework tokens.
 */
#include "framework/core/QXDirectoryService.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using qxtesting::TemporaryFolder;

// Gives the path as a string, so that the tests compare its exact text, separators included.
std::wstring Text(const LQXPath& path) {
    std::wstring out;
    path.GetString(out);
    return out;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
// comparison with 0700 also fails when one of those three is set. When stat fails, the zeroed
// struct makes the answer 0.
unsigned Mode(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A provider of fixed entries; each GetEntry fills its entry and answers
// with the given result.
class FixedProvider : public IQXDirectory {
public:
    // The result defaults to Ok, so an entry written with two values is one that succeeds.
    struct Entry {
        std::wstring name;
        std::wstring path;
        QXResult result = QXResult::Ok;
    };
    explicit FixedProvider(std::vector<Entry> entries) : m_entries(std::move(entries)) {}
    QXResult GetCount(int& count) override {
        count = static_cast<int>(m_entries.size());
        return QXResult::Ok;
    }
    QXResult GetEntry(int index, std::wstring& name, LQXPath& path) override {
        // at() throws for an index outside the entries, so a service that read past GetCount would
        // fail the test instead of reading stray memory.
        name = m_entries.at(index).name;
        path = LQXPath(m_entries.at(index).path);
        return m_entries.at(index).result;
    }

private:
    std::vector<Entry> m_entries;
};

class QXDirectoryServiceTest : public ::testing::Test {
protected:
    // The roots are two separate subtrees, so a path built from the wrong one cannot match by
    // chance. A failed ASSERT here keeps the test body from running on a service that was not
    // initialised.
    void SetUp() override {
        m_resources = m_folder.String() + "/app/resources";
        m_user = m_folder.String() + "/data/Vantile/Glimmerbox";
        m_service = std::make_shared<QXTestDirectoryService>(m_resources, m_user);
        ASSERT_EQ(m_service->Initialize(), QXResult::Ok);
    }

    // Looks a token up without creating its folder. The EXPECT does not end the test: after a
    // failed lookup the caller still compares, then with the text of a path nothing was stored in.
    std::wstring Resolve(const std::wstring& token) {
        LQXPath path;
        EXPECT_EQ(m_service->GetDirectory(token, path, false), QXResult::Ok) << ToUTF8(token);
        return Text(path);
    }

    TemporaryFolder m_folder{"qxdirectory"};
    std::string m_resources;
    std::string m_user;
    std::shared_ptr<QXTestDirectoryService> m_service;
};

TEST_F(QXDirectoryServiceTest, FrameworkTokensResolveBelowTheTwoRoots) {
    const std::wstring resources = ToWide(m_resources);
    const std::wstring user = ToWide(m_user);
    struct Case {
        const wchar_t* token;
        std::wstring path;
    } cases[] = {
        {L"_____QXDIR_Resources_____", resources},
        {L"_____QXDIR_Themes_____", resources + L"/themes"},
        {L"_____QXDIR_Templates_____", resources + L"/templates"},
        {L"_____QXDIR_Locales_____", resources + L"/locales"},
        {L"_____QXDIR_User_____", user},
        {L"_____QXDIR_DefaultSettings_____", resources + L"/settings"},
        {L"_____QXDIR_UserSettings_____", user + L"/settings"},
        {L"_____QXDIR_UserTemporary_____", user + L"/temporary"},
    };
    // Resolve passes create as false, so the two checks after the loop cover the lookups as well
    // as the filing done in SetUp.
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.token), c.path) << ToUTF8(c.token);
    // Filing neither tests nor makes a folder.
    EXPECT_FALSE(std::filesystem::exists(m_resources));
    EXPECT_FALSE(std::filesystem::exists(m_user));
}

TEST_F(QXDirectoryServiceTest, ProviderEntriesByIndex) {
    int count = 0;
    EXPECT_EQ(m_service->GetCount(count), QXResult::Ok);
    EXPECT_EQ(count, 8);
    std::wstring name;
    LQXPath path;
    // Indexes count from 0 in the order the header gives: resources 0, themes 1, templates 2.
    EXPECT_EQ(m_service->GetEntry(2, name, path), QXResult::Ok);
    EXPECT_EQ(name, L"_____QXDIR_Templates_____");
    // Valid indexes are 0 to 7, so 8 is the first one past the end. The name is made stale again
    // in each round, because only then does an empty name prove that this call cleared it.
    for (int index : {8, -1, INT_MAX}) {
        name = L"stale";
        EXPECT_EQ(m_service->GetEntry(index, name, path), QXResult::InvalidArgument) << index;
        EXPECT_TRUE(name.empty()) << index;
    }
}

TEST_F(QXDirectoryServiceTest, UnknownTokenLeavesThePathAlone) {
    // An unknown token has to fail in the same way with and without creation. The path starts with
    // a value of its own so that an overwrite would show.
    for (bool create : {false, true}) {
        LQXPath path(L"/kept");
        EXPECT_EQ(m_service->GetDirectory(L"_____QXDIR_Nothing_____", path, create), QXResult::NotAvailable);
        EXPECT_EQ(Text(path), L"/kept");
        // Tokens are compared exactly.
        EXPECT_EQ(m_service->GetDirectory(L"_____qxdir_user_____", path, create), QXResult::NotAvailable);
        EXPECT_EQ(Text(path), L"/kept");
    }
}

TEST_F(QXDirectoryServiceTest, FirstFilingWins) {
    // The first entry collides with a token filed in SetUp, the third with the second. Both times
    // the earlier path stays, and AddDirectory still answers Ok, so a provider is not told that an
    // entry of its was passed over.
    EXPECT_EQ(m_service->AddDirectory(std::make_shared<FixedProvider>(std::vector<FixedProvider::Entry>{
                  {L"_____QXDIR_User_____", L"/elsewhere"},
                  {L"_____QXDIR_Photos_____", L"/first/photos"},
                  {L"_____QXDIR_Photos_____", L"/second/photos"},
                  // An entry whose provider reports a failure is filed all the same.
                  {L"_____QXDIR_Failed_____", L"/failed", QXResult::NotAvailable},
              })),
              QXResult::Ok);
    EXPECT_EQ(Resolve(L"_____QXDIR_User_____"), ToWide(m_user));
    EXPECT_EQ(Resolve(L"_____QXDIR_Photos_____"), L"/first/photos");
    EXPECT_EQ(Resolve(L"_____QXDIR_Failed_____"), L"/failed");
    // Initialising again changes nothing either.
    EXPECT_EQ(m_service->Initialize(), QXResult::Ok);
    EXPECT_EQ(Resolve(L"_____QXDIR_Photos_____"), L"/first/photos");
}

TEST_F(QXDirectoryServiceTest, CreateMakesOwnerOnlyFoldersOnce) {
    LQXPath path;
    // The user root does not exist yet, so the service has to make the missing parents as well as
    // the last folder, and the parents must be as private as the folder itself.
    ASSERT_EQ(m_service->GetDirectory(L"_____QXDIR_UserTemporary_____", path, true), QXResult::Ok);
    EXPECT_EQ(Text(path), ToWide(m_user) + L"/temporary");
    for (const char* folder :
         {"/data", "/data/Vantile", "/data/Vantile/Glimmerbox", "/data/Vantile/Glimmerbox/temporary"})
        EXPECT_EQ(Mode(m_folder.String() + folder), 0700u) << folder;

    // A folder that exists already is taken as it is.
    std::filesystem::permissions(m_user, std::filesystem::perms(0755));
    // The root is now 0755 and the wanted folder is there already. The call must succeed without
    // setting the root back to 0700.
    std::filesystem::create_directory(m_user + "/settings");
    ASSERT_EQ(m_service->GetDirectory(L"_____QXDIR_UserSettings_____", path, true), QXResult::Ok);
    EXPECT_EQ(Mode(m_user), 0755u);
    ASSERT_EQ(m_service->GetDirectory(L"_____QXDIR_UserTemporary_____", path, true), QXResult::Ok);
}

TEST_F(QXDirectoryServiceTest, CreateFailsWhenAFileIsInTheWay) {
    // The resources root is made by hand, as the files below need a folder to stand in.
    std::filesystem::create_directories(m_resources);
    std::ofstream(m_resources + "/themes") << "not a folder";
    LQXPath path;
    // The name is taken by a plain file, so no folder can be made. The token itself is known, so
    // the path is filled in although the call fails.
    EXPECT_EQ(m_service->GetDirectory(L"_____QXDIR_Themes_____", path, true), QXResult::NotAvailable);
    EXPECT_EQ(Text(path), ToWide(m_resources) + L"/themes");
    // Here the file stands where a parent should be: nothing can be made below locales-parent, so
    // the failure comes one level above the wanted folder.
    std::ofstream(m_resources + "/locales-parent") << "file";
    EXPECT_EQ(m_service->AddDirectory(std::make_shared<FixedProvider>(std::vector<FixedProvider::Entry>{
                  {L"_____QXDIR_Below_____", ToWide(m_resources) + L"/locales-parent/below"}})),
              QXResult::Ok);
    EXPECT_EQ(m_service->GetDirectory(L"_____QXDIR_Below_____", path, true), QXResult::NotAvailable);
}

TEST_F(QXDirectoryServiceTest, ManyCallersCreatingOneFolderAllSucceed) {
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            ++ready;
            // Each thread counts itself in and spins until all 16 are there, so that the calls
            // overlap as much as possible. The user root is missing too, so they race to make the
            // parents as well; a thread that finds a folder just made by another must take it as
            // success.
            while (ready < kThreads)
                std::this_thread::yield();
            LQXPath path;
            if (m_service->GetDirectory(L"_____QXDIR_UserSettings_____", path, true) == QXResult::Ok)
                ++ok;
        });
    }
    // The threads hold references to the locals of this test, so they must all have ended before
    // the counter is read and the locals go.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok, kThreads);
    EXPECT_TRUE(std::filesystem::is_directory(m_user + "/settings"));
}

TEST(QXDirectoryServiceRootsTest, AFailingRootFilesItsTokensUnderTheEmptyName) {
    TemporaryFolder folder{"qxdirectory"};
    auto service = std::make_shared<QXTestDirectoryService>(folder.String(), "");
    ASSERT_EQ(service->Initialize(), QXResult::Ok);
    std::wstring name = L"stale";
    LQXPath path;
    // Index 6 is the user settings entry, which lies below the failing root: it reports the root's
    // result and clears the stale name. Its token is therefore never filed under its own name.
    EXPECT_EQ(service->GetEntry(6, name, path), QXResult::NotAvailable);
    EXPECT_TRUE(name.empty());
    for (const wchar_t* token :
         {L"_____QXDIR_User_____", L"_____QXDIR_UserSettings_____", L"_____QXDIR_UserTemporary_____"})
        EXPECT_EQ(service->GetDirectory(token, path, false), QXResult::NotAvailable);
    // One failing root does not affect the tokens below the other.
    EXPECT_EQ(service->GetDirectory(L"_____QXDIR_Themes_____", path, false), QXResult::Ok);
    EXPECT_EQ(service->GetDirectory(L"", path, false), QXResult::Ok);
}

TEST(QXDirectoryServiceRootsTest, StartsFirstAndStopsLast) {
    auto service = std::make_shared<QXTestDirectoryService>("/r", "/u");
    int start = 0, stop = 0;
    EXPECT_EQ(service->GetStartPriority(start), QXResult::Ok);
    EXPECT_EQ(service->GetStopPriority(stop), QXResult::Ok);
    // The two ends of the int range: no other service can have a higher start priority or a lower
    // stop priority.
    EXPECT_EQ(start, INT_MAX);
    EXPECT_EQ(stop, INT_MIN);
    std::wstring name;
    EXPECT_EQ(service->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXDirectoryService");
}

TEST(QXDirectoryServiceRootsTest, FoundThroughTheRegistry) {
    auto& manager = GetServiceManager();
    EXPECT_EQ(
        manager.RegisterService<IQXDirectoryService>(std::make_shared<QXTestDirectoryService>("/r", "/u")),
        QXResult::Ok);
    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
    std::shared_ptr<IQXDirectoryService> service;
    ASSERT_EQ(GetDirectoryService(service), QXResult::Ok);
    LQXPath path;
    EXPECT_EQ(service->GetDirectory(L"_____QXDIR_Locales_____", path, false), QXResult::Ok);
    EXPECT_EQ(Text(path), L"/r/locales");
    // The manager is shared by the whole process, so the test ends what it registered; after that
    // the lookup answers False.
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
    EXPECT_EQ(GetDirectoryService(service), QXResult::False);
}

} // namespace
