// The sync-folder sites find their folder in the other client's SQLite
// database (opened read-only) from the paths the settings give, on a
// worker, and show their error text once when they cannot.
#include "app/accounts/QXSyncFolderSites.h"
#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace accounttesting;

namespace {

class QXSyncFolderSiteTest : public QXAccountsTest {
protected:
    void SetUp() override {
        QXAccountsTest::SetUp();
        SetUiThreadToCurrent(); // the thread that pumps the message callbacks
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(threads), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        QXSyncFolderSiteBase::SetErrorNotice([this](const std::wstring& text) { notices.push_back(text); });
    }
    void TearDown() override {
        QXSyncFolderSiteBase::SetErrorNotice({});
        QXAccountsTest::TearDown();
        ForgetUiThread();
    }
    // Starts adding the site's account and waits for the look's answer: the
    // return to the root view that ends every add.
    void StartAndWait(IQXPhotoSite& site) {
        const std::size_t before = actions->Texts().size();
        EXPECT_EQ(site.StartAddAccount(nullptr), QXResult::Ok);
        EXPECT_TRUE(m_callbacks->PumpUntil([&] { return actions->Texts().size() > before; }));
        EXPECT_EQ(actions->Texts().back(), L"async:ReturnRootView");
    }
    // A database made by the given statements.
    static void MakeDatabase(const std::filesystem::path& file, const std::vector<std::string>& statements) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        for (const auto& statement : statements)
            ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    }
    static void SetSetting(const wchar_t* key, const std::string& value) {
        std::shared_ptr<IQXPreferenceService> preferences;
        ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        ASSERT_EQ(preferences->SetString(key, ToWide(value).c_str()), QXResult::Ok);
    }
    // Adds the site's account; the folder it got, or "" when none was added.
    std::string Add(const wchar_t* siteName) {
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoAccount> account;
        std::wstring root;
        EXPECT_EQ(service->FindSite(siteName, site), QXResult::Ok);
        StartAndWait(*site);
        if (service->FindAccount(siteName, siteName, account) != QXResult::Ok)
            return "";
        EXPECT_EQ(account->GetData(L"RootFolder", root), QXResult::Ok);
        EXPECT_EQ(service->RemoveAccount(siteName, siteName, false), QXResult::Ok);
        return ToUTF8(root);
    }

    std::vector<std::wstring> notices;
    std::shared_ptr<QXThreadService> threads = std::make_shared<QXThreadService>();
};

TEST_F(QXSyncFolderSiteTest, GoogleDriveTakesTheSyncRootBehindTheLongPathPrefix) {
    const auto client = User() / "drive-client";
    const auto root = User() / "Google Drive";
    std::filesystem::create_directories(root);
    const auto database = client / "user_default" / "sync_config.db";
    const std::pair<std::string, std::string> cases[] = {
        {"\\\\?\\" + root.string(), root.string()},
        {root.string(), ""},                              // without the prefix
        {"\\\\?\\" + (User() / "gone").string(), ""},     // no such folder
        {"\\\\?\\" + (User() / "file.txt").string(), ""}, // not a folder
    };
    WriteBytes(User() / "file.txt", "x");
    for (const auto& [stored, folder] : cases) {
        SCOPED_TRACE(stored);
        MakeDatabase(database,
                     {"create table data (entry_key text, data_key text, data_value text)",
                      "insert into data values ('local_sync_root_path', 'value', '" + stored + "')"});
        const std::string before = ReadBytes(database);
        SetSetting(L"glimmerBox.syncFolder.googleDrive.clientFolder", client.string());
        notices.clear();
        EXPECT_EQ(Add(L"WinGoogleDrive"), folder);
        EXPECT_EQ(notices.size(), folder.empty() ? 1u : 0u);
        EXPECT_EQ(ReadBytes(database), before);
    }
    // Nothing set, or a database without the row.
    SetSetting(L"glimmerBox.syncFolder.googleDrive.clientFolder", "");
    notices.clear();
    EXPECT_EQ(Add(L"WinGoogleDrive"), "");
    MakeDatabase(database, {"create table data (entry_key text, data_key text, data_value text)"});
    SetSetting(L"glimmerBox.syncFolder.googleDrive.clientFolder", client.string());
    EXPECT_EQ(Add(L"WinGoogleDrive"), "");
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(QXSyncFolderSiteTest, ICloudPhotosTakesTheFolderAboveUploads) {
    const auto root = User() / "iCloud Photos";
    std::filesystem::create_directories(root);
    const auto database = User() / "MediaStream" / "local.db";
    const std::pair<std::string, std::string> cases[] = {
        {root.string() + "\\Uploads", root.string()},
        {root.string() + "/Uploads", root.string()},
        {root.string() + "\\Uploads\\Uploads", ""}, // the first "Uploads" must end the text
        {root.string(), ""},
        {root.string() + "\\Uploads2", ""},
        {root.string() + "Uploads", ""},
        // "Uploads" is a whole path component: a name that only contains it
        // is another folder.
        {(User() / "OldUploads").string() + "/iCloud Photos/Uploads",
         (User() / "OldUploads" / "iCloud Photos").string()},
        {root.string() + "/OldUploads\\Uploads", (root / "OldUploads").string()},
        {root.string() + "/Uploads2\\Uploads", (root / "Uploads2").string()},
    };
    std::filesystem::create_directories(User() / "OldUploads" / "iCloud Photos");
    std::filesystem::create_directories(root / "OldUploads");
    std::filesystem::create_directories(root / "Uploads2");
    SetSetting(L"glimmerBox.syncFolder.iCloudPhotos.database", database.string());
    for (const auto& [stored, folder] : cases) {
        SCOPED_TRACE(stored);
        MakeDatabase(database, {"create table Library (uploadpath text)",
                                "insert into Library values ('" + stored + "')"});
        notices.clear();
        EXPECT_EQ(Add(L"WiniCloudPhotos"), folder);
        EXPECT_EQ(notices.size(), folder.empty() ? 1u : 0u);
    }
}

// One account at most: adding again replaces it under the site's name.
TEST_F(QXSyncFolderSiteTest, AddingTwiceKeepsOneAccount) {
    const auto root = User() / "iCloud Photos";
    std::filesystem::create_directories(root);
    const auto database = User() / "local.db";
    MakeDatabase(database, {"create table Library (uploadpath text)",
                            "insert into Library values ('" + root.string() + "/Uploads')"});
    SetSetting(L"glimmerBox.syncFolder.iCloudPhotos.database", database.string());
    std::shared_ptr<IQXPhotoSite> site;
    ASSERT_EQ(service->FindSite(L"WiniCloudPhotos", site), QXResult::Ok);
    StartAndWait(*site);
    StartAndWait(*site);
    std::int32_t count = 0;
    ASSERT_EQ(service->GetAccountCount(count), QXResult::Ok);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(std::filesystem::exists(Accounts() / "WiniCloudPhotos" / "WiniCloudPhotos" / "account.xml"));
}

// The user corrects the setting while a look at the folder it named before
// still waits (its database's open never answers, as on a share whose
// server went away): the corrected folder is looked at at once, and the
// account is made from it; the old look's answer, when it comes, is taken
// by nobody.
TEST_F(QXSyncFolderSiteTest, ASettingCorrectedWhileALookAtTheOldOneWaitsIsLookedAtAtOnce) {
    const auto stuck = User() / "stuck-client";
    const auto stuckDatabase = stuck / "user_default" / "sync_config.db";
    std::filesystem::create_directories(stuckDatabase.parent_path());
    // A FIFO: its open waits until a writer comes, then reads as no database.
    ASSERT_EQ(::mkfifo(stuckDatabase.c_str(), 0600), 0);
    // Lets the looks that wait in its open go on (a writer comes), until no
    // worker is left; false when one is still there after a minute.
    const auto letGo = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (threads->GetThreadCount() != 0 && std::chrono::steady_clock::now() < end) {
            const int writer = ::open(stuckDatabase.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            (void)m_callbacks->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        (void)m_callbacks->Pump();
        return threads->GetThreadCount() == 0;
    };
    // Let go however the test ends, so that its worker ends.
    const std::unique_ptr<void, std::function<void(void*)>> atTheEnd(this, [&](void*) { (void)letGo(); });

    const auto client = User() / "drive-client";
    const auto root = User() / "Google Drive";
    std::filesystem::create_directories(root);
    MakeDatabase(
        client / "user_default" / "sync_config.db",
        {"create table data (entry_key text, data_key text, data_value text)",
         "insert into data values ('local_sync_root_path', 'value', '\\\\?\\" + root.string() + "')"});
    std::shared_ptr<IQXPhotoSite> site;
    ASSERT_EQ(service->FindSite(L"WinGoogleDrive", site), QXResult::Ok);
    SetSetting(L"glimmerBox.syncFolder.googleDrive.clientFolder", stuck.string());
    ASSERT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
    ASSERT_EQ(threads->GetThreadCount(), 1u);

    SetSetting(L"glimmerBox.syncFolder.googleDrive.clientFolder", client.string());
    StartAndWait(*site);
    std::shared_ptr<IQXPhotoAccount> account;
    std::wstring folder;
    ASSERT_EQ(service->FindAccount(L"WinGoogleDrive", L"WinGoogleDrive", account), QXResult::Ok)
        << "the corrected setting was not looked at";
    EXPECT_EQ(account->GetData(L"RootFolder", folder), QXResult::Ok);
    EXPECT_EQ(ToUTF8(folder), root.string());
    EXPECT_TRUE(notices.empty());

    // The old look answers (no database there): nobody takes it.
    const std::size_t before = actions->Texts().size();
    ASSERT_TRUE(letGo()) << "the old look never ended";
    (void)m_callbacks->PumpUntil([] { return false; }, std::chrono::milliseconds(300)); // what it queued
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(actions->Texts().size(), before);
}

} // namespace
