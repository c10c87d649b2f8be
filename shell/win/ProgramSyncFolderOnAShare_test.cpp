// The real program, as a new user, on the sign-in page of a sync-folder site
// (Google Drive, iCloud Photos) whose setting names the other client's
// folder or database on a network share (glimmerbox_hung_share, a FUSE file
// system of the test's own; testing/HungShare.cpp):
//
// - on a share that has stopped answering altogether, visits of the page
//   again and again add at most four looks at the client's folder, however
//   long they go on, and look again once a look has waited a few seconds;
// - on a share whose reads answer two seconds late, a page the user left for
//   an album before its look answered adds no account, opens no message box
//   and leaves the album on screen; a page the user stayed on adds the
//   account and returns home, or shows the site's message, with the error
//   icon, over the page.

#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

// The most looks at one client's folder that may wait at once.
constexpr std::size_t kMostLooks = 4;

class ProgramSyncFolderOnAShare : public shelltest::AlbumProgram {
protected:
    ProgramSyncFolderOnAShare() : AlbumProgram("glimmerbox-sync-share", "program-sync-share-failure") {}

    void TearDown() override {
        AlbumProgram::TearDown(); // ends the program before its shares
        m_freshShare.reset();     // before the dead one, which would unmount the folder as it ends
        m_share.reset();
        EXPECT_FALSE(!m_mountPoint.empty() && shelltest::IsMountPoint(m_mountPoint))
            << "a share is still mounted";
    }

    // Mounts the share on `folder` (made here); the test is skipped where
    // FUSE cannot be had.
    void Mount(const fs::path& folder, shelltest::FuseShare::Options options) {
        fs::create_directories(folder);
        m_mountPoint = folder;
        m_share = std::make_unique<shelltest::FuseShare>(folder, std::move(options));
        if (!m_share->NoFuse().empty())
            GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                         << m_share->NoFuse();
        ASSERT_TRUE(m_share->Mounted()) << "the share did not mount: " << m_share->Errors();
    }

    // The SQLite database `file`, made by `statements`.
    static void MakeDatabase(const fs::path& file, const std::vector<std::string>& statements) {
        fs::create_directories(file.parent_path());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        for (const auto& statement : statements)
            ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    }

    void SetSetting(const std::string& key, const std::string& value) {
        EXPECT_EQ(Ask("run WritePreferenceString(" + key + "|" + value + ")"), "ok 1");
    }
    void ShowSignIn(const std::string& site) {
        EXPECT_EQ(Ask("run ShowView(NewAccount|" + site + ")"), "ok 1");
        ASSERT_TRUE(WaitForView("NewAccount(" + site + ")")) << m_view;
    }

    // The threads that waited in a look at the share or a read of it, in
    // the order they came.
    std::vector<std::string> Waiters() const {
        std::vector<std::string> threads;
        for (const std::string& line : m_share->Events())
            if ((line.rfind("look ", 0) == 0 || line.rfind("read ", 0) == 0) &&
                std::find(threads.begin(), threads.end(), line.substr(5)) == threads.end())
                threads.push_back(line.substr(5));
        return threads;
    }
    bool ThreadRuns(const std::string& thread) const {
        return fs::exists("/proc/" + std::to_string(Pid()) + "/task/" + thread);
    }
    // The program's windows other than its main window: its message boxes.
    std::vector<XWindowId> Boxes() const {
        std::vector<XWindowId> boxes = m_x->Stacking();
        boxes.erase(std::remove(boxes.begin(), boxes.end(), m_x->MainWindow()), boxes.end());
        return boxes;
    }
    bool HasAccount(const std::string& site) const {
        return fs::exists(m_root.Path() / "data/Vantile/Glimmerbox/settings/accounts" / site / site /
                          "account.xml");
    }

    std::unique_ptr<shelltest::FuseShare> m_share;
    // A share mounted where m_share was, once that one was unmounted.
    std::unique_ptr<shelltest::FuseShare> m_freshShare;
    fs::path m_mountPoint;
};

TEST_F(ProgramSyncFolderOnAShare, VisitsOfTheSignInPageAddAtMostFourLooksAtADeadShare) {
    const fs::path client = m_root.Path() / "share";
    shelltest::FuseShare::Options options{{"sync_config.db"}, m_root.Path() / "share.log", {}, {}};
    options.canGoSilent = true;
    ASSERT_NO_FATAL_FAILURE(Mount(client, options));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    SetSetting("glimmerBox.syncFolder.googleDrive.clientFolder", client.string());
    ASSERT_TRUE(m_share->GoSilent());
    ASSERT_NO_FATAL_FAILURE(VisitAnotherPage());
    const auto before = Threads();
    constexpr int kVisits = 20;
    for (int i = 0; i < kVisits; ++i) {
        ASSERT_NO_FATAL_FAILURE(ShowSignIn("WinGoogleDrive"));
        ASSERT_TRUE(WaitFor([&] { return !Waiters().empty(); }, 60s))
            << "the program never looked at the share";
        std::this_thread::sleep_for(500ms); // the user reads the page
        ASSERT_NO_FATAL_FAILURE(GoHome());
    }
    // Threads that were started wait in the share without end, so whatever
    // count is reached stays.
    const auto watched = WatchThreads(before, 5000ms);
    RecordProperty("threads_added", std::to_string(watched.Added(before)));
    RecordProperty("most_threads_added", std::to_string(long(watched.most) - long(before.size())));
    RecordProperty("looks", std::to_string(Waiters().size()));
    EXPECT_LE(watched.Added(before), long(kMostLooks))
        << kVisits << " visits of the sign-in page added " << watched.Added(before)
        << " threads that wait (new: " << testing::PrintToString(watched.added)
        << ", gone: " << testing::PrintToString(watched.gone) << "); " << Waiters().size()
        << " wait in a look at the share";
    EXPECT_LE(Waiters().size(), kMostLooks);
    // The visits went on for longer than a look holds later ones: the
    // client's folder was looked at again, in case it answered by then.
    EXPECT_GE(Waiters().size(), 2u) << "every visit waited for the first look";
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Ask("view"), "view Home");
}

// The client's database lies on a share whose reads never answer (its
// server went away): the Google Drive page is asked for again and again, a
// few seconds apart, and each look at the database waits for good. The dead
// share is unmounted (lazily: those looks wait on) and a fresh share with
// the database is mounted where it was: the page's next visit makes the
// account, without a restart.
TEST_F(ProgramSyncFolderOnAShare, AFreshShareWhereTheDatabasesDeadOneWasMakesTheAccount) {
    const fs::path client = m_root.Path() / "client";
    const fs::path mountPoint = client / "user_default";
    ASSERT_NO_FATAL_FAILURE(Mount(mountPoint, {{"sync_config.db"}, m_root.Path() / "share.log", {}, {}}));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    SetSetting("glimmerBox.syncFolder.googleDrive.clientFolder", client.string());
    constexpr int kAsks = 5;
    for (int i = 0; i < kAsks; ++i) {
        ASSERT_NO_FATAL_FAILURE(ShowSignIn("WinGoogleDrive"));
        if (i == 0) {
            ASSERT_TRUE(WaitFor([&] { return !Waiters().empty(); }, 60s))
                << "the program never read the client's database";
        }
        std::this_thread::sleep_for(3500ms);
        ASSERT_NO_FATAL_FAILURE(GoHome());
    }
    RecordProperty("dead_looks", std::to_string(Waiters().size()));

    const fs::path synced = m_root.Path() / "synced";
    fs::create_directories(synced);
    const fs::path source = m_root.Path() / "database";
    MakeDatabase(
        source / "sync_config.db",
        {"create table data (entry_key text, data_key text, data_value text)",
         "insert into data values ('local_sync_root_path', 'value', '\\\\?\\" + synced.string() + "')"});
    ASSERT_TRUE(m_share->Detach()) << "the dead share could not be unmounted";
    m_freshShare = std::make_unique<shelltest::FuseShare>(
        mountPoint,
        shelltest::FuseShare::Options{{"sync_config.db"}, m_root.Path() / "fresh.log", 1ms, source});
    ASSERT_TRUE(m_freshShare->Mounted()) << "the fresh share did not mount: " << m_freshShare->Errors();

    ASSERT_NO_FATAL_FAILURE(ShowSignIn("WinGoogleDrive"));
    EXPECT_TRUE(WaitFor([&] { return HasAccount("WinGoogleDrive"); }, 60s))
        << "no account was made from the fresh share's database";
    EXPECT_TRUE(WaitForView("Home")) << m_view;
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "sync-fresh-share-account"));
}

// What the sign-in page of a sync-folder site does with the look's answer
// when the user left it for an album before the answer came, or stayed.
struct LeftCase {
    const char* name;
    const char* site;
    bool found;  // the client's database names a folder that is there
    bool leaves; // the user opens an album while the look waits
};

void PrintTo(const LeftCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramSyncFolderPageLeft : public ProgramSyncFolderOnAShare,
                                  public ::testing::WithParamInterface<LeftCase> {};

TEST_P(ProgramSyncFolderPageLeft, OnlyThePageStillShownTakesTheAnswer) {
    const LeftCase& c = GetParam();
    const bool drive = std::string(c.site) == "WinGoogleDrive";
    // The album the user goes to: a folder on this computer.
    const fs::path pictures = m_root.Path() / "pictures";
    fs::create_directories(pictures);
    for (int i = 0; i < 2; ++i)
        std::ofstream(pictures / ("photo-" + std::to_string(i) + ".jpg"), std::ios::binary)
            << shelltest::FlatJpeg(shelltest::kPhotoColours[i]);
    const std::string album = LinkFolder(pictures);
    ASSERT_FALSE(album.empty());

    // The client's database, served by a share whose reads answer two
    // seconds late: Google Drive's beside its client folder, iCloud Photos'
    // as the setting names it.
    const fs::path synced = m_root.Path() / "synced";
    fs::create_directories(synced);
    const fs::path source = m_root.Path() / "database";
    const std::string name = drive ? "sync_config.db" : "local.db";
    if (drive)
        MakeDatabase(source / name,
                     {"create table data (entry_key text, data_key text, data_value text)",
                      c.found ? "insert into data values ('local_sync_root_path', 'value', '\\\\?\\" +
                                    synced.string() + "')"
                              : "insert into data values ('other', 'value', '')"});
    else
        MakeDatabase(source / name,
                     {"create table Library (uploadpath text)",
                      c.found ? "insert into Library values ('" + synced.string() + "/Uploads')"
                              : "insert into Library values ('" + synced.string() + "')"});
    const fs::path client = m_root.Path() / "client";
    const fs::path mountPoint = drive ? client / "user_default" : client;
    ASSERT_NO_FATAL_FAILURE(Mount(mountPoint, {{name}, m_root.Path() / "share.log", 2000ms, source}));
    if (IsSkipped())
        return;

    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    SetSetting(drive ? "glimmerBox.syncFolder.googleDrive.clientFolder"
                     : "glimmerBox.syncFolder.iCloudPhotos.database",
               drive ? client.string() : (client / name).string());
    ASSERT_NO_FATAL_FAILURE(ShowSignIn(c.site));
    std::vector<std::string> waiters;
    ASSERT_TRUE(WaitFor([&] { return !(waiters = Waiters()).empty(); }, 60s))
        << "the program never read the client's database";
    if (c.leaves) {
        ASSERT_NO_FATAL_FAILURE(OpenAlbum(album));
    }
    const std::string shown = c.leaves ? "view PhotoAlbum(Folder|" : "view NewAccount(";
    // The look has answered once its thread has ended (its answer is handed
    // to the UI thread before it ends; what the answer does is queued), or
    // once the message box it opens is up (the thread waits while it is).
    ASSERT_TRUE(WaitFor([&] { return !ThreadRuns(waiters.front()) || !Boxes().empty(); }, 60s))
        << "the look never ended";
    std::this_thread::sleep_for(1s);

    if (c.leaves) {
        EXPECT_FALSE(HasAccount(c.site)) << "an account was added for a page the user left";
        EXPECT_TRUE(Boxes().empty()) << "a message box opened over the album";
        EXPECT_EQ(Ask("view").rfind(shown, 0), 0u) << "the window was taken from the album: " << Ask("view");
        EXPECT_TRUE(
            shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), std::string("sync-left-") + c.name));
        return;
    }
    if (c.found) {
        EXPECT_TRUE(WaitFor([&] { return HasAccount(c.site); }, 60s)) << "no account was added";
        EXPECT_TRUE(WaitForView("Home")) << m_view;
        EXPECT_TRUE(Boxes().empty());
        return;
    }
    // The site's message, over the page, until the user closes it.
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, 60s)) << "no message box opened";
    const XWindowId box = Boxes().front();
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(box), std::string("sync-message-") + c.name));
    EXPECT_EQ(Ask("view").rfind(shown, 0), 0u) << Ask("view");
    m_x->Close(box);
    EXPECT_TRUE(WaitFor([&] { return Boxes().empty(); }, 60s)) << "the message box did not close";
    EXPECT_TRUE(WaitForView("Home")) << m_view;
    EXPECT_FALSE(HasAccount(c.site));
}

const LeftCase kLeftCases[] = {
    {"GoogleDriveFoundLeft", "WinGoogleDrive", true, true},
    {"ICloudPhotosNotFoundLeft", "WiniCloudPhotos", false, true},
    {"GoogleDriveNotFoundLeft", "WinGoogleDrive", false, true},
    {"GoogleDriveFoundStayed", "WinGoogleDrive", true, false},
    {"ICloudPhotosNotFoundStayed", "WiniCloudPhotos", false, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, ProgramSyncFolderPageLeft, ::testing::ValuesIn(kLeftCases),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return info.param.name; });

} // namespace
