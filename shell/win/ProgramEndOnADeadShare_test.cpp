// The real program, as a new user, with a linked folder on a network share
// whose server has stopped answering: the folder lists, its photos have a
// size, but a read of their bytes never returns (glimmerbox_hung_share, a
// FUSE file system of the test's own; testing/HungShare.cpp). The user opens
// the folder's album: its page comes up and lists the photos, grouped by the
// day each was taken, and the window keeps answering within a second while
// the program's workers wait in their reads. The user changes a setting.
// Then SIGTERM (or SIGINT, or the close button): the program ends within
// 2 s, with exit status 0 and the setting in its settings file, whether the
// wait for those workers comes in the end (the album loaders are halted when
// the services end) or holds the UI thread already (the account is being
// removed, which halts its loaders: there the share answers each photo's
// first read, so the workers that make the tiles read on and wait in the
// photos' pictures).
//
// The same end on a sync-folder site's sign-in page, whose setting names the
// other client's folder or database on the share, which has stopped
// answering even a look at a name or a size: the page waits for a worker's
// look, and the window answers.
//
// FUSE, not an NFS or SMB mount: the test runs as root on a plain machine,
// without a server to stop. Like those file systems' hard mounts, the share
// lets a read go when its process is killed or ends (see HungShare.cpp), so
// the program's end is what the test measures.

#include "framework/core/LQXPath.h"
#include "framework/core/QXLifecycleTrace.h"
#include "framework/core/QXPreferenceFile.h"
#include "platform/ActivationChannel.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/testing/AnswerWatch.h"
#include "shell/win/testing/FuseShare.h"
#include "shell/win/testing/LinkedFolder.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::FileLines;
using shelltest::HasLineStartingWith;
using shelltest::IsMountPoint;
using shelltest::WaitFor;

// The bound the program promises (its own limit is 0.75 s). The program's last
// act (its last trace line, right before _exit) is held to it in every
// build, and so is the end of the process but in the sanitizer's build:
// there the kernel takes up to two seconds more on a loaded machine to take
// the process's memory (and its shadow) back, after its last thread left.
constexpr auto kEndBound = 2s;
#ifdef __SANITIZE_ADDRESS__
constexpr auto kGoneBound = kEndBound + 3s;
#else
constexpr auto kGoneBound = kEndBound;
#endif
// How long the test waits for the program to be gone before it fails.
constexpr auto kPatience = 30s;
// The setting the user changes: seconds per slide.
constexpr const char* kIntervalKey = "glimmerBox.qxPhotoSlideshow.interval";

// The last lines of the program's trace, where its end stopped.
std::string LastLines(const fs::path& trace) {
    const auto lines = FileLines(trace);
    std::string text;
    for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        text += "\n  " + lines[i];
    return text;
}

// What the album shows and where the program waits for its workers when
// it is asked to end, and how it is asked.
struct Case {
    const char* name;
    enum class Album {
        // In the order the photos were taken: the photo readers wait in the
        // reads of their dates, and the page lists the photos a few seconds
        // later, by their files' times.
        ByDateTaken,
        // In the order of their names: the page lists the photos at once
        // and groups them by the day each was taken, while the workers that
        // make their tiles wait in their reads.
        ByName,
        // No album: the sign-in page of a sync-folder site (below).
        None,
    } album;
    // The UI thread waits for the workers already: the account is being
    // removed, which halts its album loaders, which waits for the read of a
    // photo's picture (the share answers each photo's first read).
    bool accountRemoved;
    enum class Ending { Sigterm, Sigint, CloseButton } ending;
    // The sync-folder site whose sign-in page is shown, and its setting,
    // which names `settingFile` on the share ("" for the share's folder).
    const char* syncSite = nullptr;
    const char* syncSetting = nullptr;
    const char* settingFile = "";
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"SigtermWhileTheEndWaits", Case::Album::ByDateTaken, false, Case::Ending::Sigterm},
    {"CloseButtonWhileTheEndWaits", Case::Album::ByDateTaken, false, Case::Ending::CloseButton},
    {"SigtermWhileTheUiThreadWaits", Case::Album::ByDateTaken, true, Case::Ending::Sigterm},
    {"SigintWhileTheUiThreadWaits", Case::Album::ByDateTaken, true, Case::Ending::Sigint},
    {"SigtermWithThePhotosListed", Case::Album::ByName, false, Case::Ending::Sigterm},
    {"SigintWithThePhotosListed", Case::Album::ByName, false, Case::Ending::Sigint},
    {"CloseButtonWithThePhotosListed", Case::Album::ByName, false, Case::Ending::CloseButton},
    {"SigtermOnTheGoogleDriveSignIn", Case::Album::None, false, Case::Ending::Sigterm, "WinGoogleDrive",
     "glimmerBox.syncFolder.googleDrive.clientFolder"},
    {"SigtermOnTheICloudPhotosSignIn", Case::Album::None, false, Case::Ending::Sigterm, "WiniCloudPhotos",
     "glimmerBox.syncFolder.iCloudPhotos.database", "a.jpg"},
};

// The photos on the share.
const std::vector<std::string> kPhotos = {"a.jpg", "b.jpg"};
// The longest the window may keep the user waiting while the album is shown.
constexpr auto kAnswerBound = 1000ms;

class ProgramEndOnADeadShare : public shelltest::ProgramFixture, public ::testing::WithParamInterface<Case> {
protected:
    ProgramEndOnADeadShare() : ProgramFixture("glimmerbox-dead-share") {}

    void TearDown() override {
        m_watch.reset();
        // A program still running (the test failed) is killed, which lets
        // its reads go; the share's end answers whatever read still waits
        // and unmounts it, so the wait for the program below cannot hang.
        if (m_program && g_subprocess_get_identifier(m_program))
            g_subprocess_force_exit(m_program);
        m_share.reset();
        EXPECT_FALSE(IsMountPoint(Share())) << "the hung share is still mounted";
        ProgramFixture::TearDown();
    }

    fs::path Share() const { return m_root.Path() / "share"; }
    fs::path Settings() const { return m_root.Path() / "data/Vantile/Glimmerbox/settings/Prefs.xml"; }
    fs::path Trace() const { return m_root.Path() / "lifecycle.trace"; }
    std::string Socket() const { return m_root.String() + "/runtime/___glimmerboxWindowClass___"; }

    // The setting's value in the settings file, or empty.
    std::wstring SavedInterval() const {
        std::vector<QXPreferenceFileEntry> entries;
        if (ReadPreferenceFile(LQXPath(Settings().wstring()), entries, true) != QXPreferenceFileRead::Ok)
            return {};
        for (const auto& entry : entries)
            if (entry.key == fs::path(kIntervalKey).wstring())
                return entry.value;
        return {};
    }

    // The program's answer to `request` within `limit`, or empty.
    std::string AskWithin(const std::string& request, std::chrono::milliseconds limit) const {
        std::string answer;
        return platform::SendListenerRequest(Socket(), request, limit, answer) ? answer : std::string();
    }

    // Whether the album page shows a tile for each photo. Each look is
    // bounded, so a window that stopped answering fails the wait instead
    // of holding it.
    bool ListsThePhotos() const {
        int x = 0, y = 0, width = 0, height = 0;
        const std::string box = AskWithin("box tile-" + std::to_string(kPhotos.size() - 1), 5000ms);
        return std::sscanf(box.c_str(), "box %d %d %d %d", &x, &y, &width, &height) == 4 && width > 0 &&
               height > 0;
    }

    std::unique_ptr<shelltest::FuseShare> m_share;
    std::unique_ptr<shelltest::AnswerWatch> m_watch;
    platform::testing::PrivateDBus m_bus;
    std::unique_ptr<shelltest::PrivateXServer> m_x;
};

TEST_P(ProgramEndOnADeadShare, EndsWithinTwoSecondsWithItsSettingsSaved) {
    // The user linked the folder while the share still answered (here: an
    // empty folder, which the share then covers).
    fs::create_directories(Share());
    const std::string account = shelltest::LinkFolderAsTheUserWould(m_root.Path(), Share(), 2, false);
    ASSERT_FALSE(account.empty());
    const Case& c = GetParam();
    shelltest::FuseShare::Options options{
        kPhotos, m_root.Path() / "share.log", {}, {}, c.syncSite != nullptr};
    options.firstReadsAnswer = c.accountRemoved;
    m_share = std::make_unique<shelltest::FuseShare>(Share(), options);
    if (!m_share->NoFuse().empty())
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                     << m_share->NoFuse();
    ASSERT_TRUE(m_share->Mounted()) << "the hung share did not mount: " << m_share->Errors();

    m_x = std::make_unique<shelltest::PrivateXServer>();
    ASSERT_TRUE(m_x->Connection());
    Start(*m_x, m_bus, {{kQXTraceLifecycleVariable, Trace().string()}});
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    const pid_t programId = Pid();
    ASSERT_NE(programId, 0);

    if (GetParam().album == Case::Album::ByDateTaken) {
        EXPECT_EQ(Ask("run WritePreferenceInteger(glimmerBox.qxPhotoAlbum.sort.kind|2)"), "ok 1");
    }
    std::vector<std::string> readers;
    if (c.syncSite) {
        const std::string named = (c.settingFile[0] ? Share() / c.settingFile : Share()).string();
        EXPECT_EQ(Ask(std::string("run WritePreferenceString(") + c.syncSetting + "|" + named + ")"), "ok 1");
        ASSERT_TRUE(m_share->GoSilent());
        EXPECT_EQ(Ask(std::string("run ShowView(NewAccount|") + c.syncSite + ")"), "ok 1");
        // From the moment the sign-in page is up, the window is watched.
        const std::string page = std::string("view NewAccount(") + c.syncSite + ")";
        ASSERT_TRUE(WaitFor([&] { return AskWithin("view", 2000ms) == page; }, 120s))
            << "the sign-in page did not come up; the window answers \"" << AskWithin("view", 2000ms) << "\"";
        m_watch = std::make_unique<shelltest::AnswerWatch>(Socket(), 5000ms);
        // The looks at the share wait as its reads do.
        EXPECT_TRUE(WaitFor(
            [&] {
                readers.clear();
                for (const std::string& line : m_share->Events())
                    if (line.rfind("look ", 0) == 0 || line.rfind("read ", 0) == 0)
                        readers.push_back(line.substr(5));
                return !readers.empty();
            },
            120s))
            << "the program never looked at the share";
    } else {
        EXPECT_EQ(Ask("run ShowView(PhotoAlbum|Folder|" + account + ")"), "ok 1");
        // From the moment the album's page is up, the window is watched.
        ASSERT_TRUE(
            WaitFor([&] { return AskWithin("view", 2000ms).rfind("view PhotoAlbum(Folder|", 0) == 0; }, 120s))
            << "the album's page did not come up; the window answers \"" << AskWithin("view", 2000ms) << "\"";
        m_watch = std::make_unique<shelltest::AnswerWatch>(Socket(), 5000ms);
        EXPECT_TRUE(WaitFor([&] { return !(readers = m_share->Readers()).empty(); }, 120s))
            << "the program never read a photo";
    }
    // A read on the UI thread would hold every signal's handler up: the
    // kernel hands SIGTERM to the main thread, and a read of a network
    // share waits until the thread is killed.
    EXPECT_EQ(std::count(readers.begin(), readers.end(), std::to_string(programId)), 0)
        << "the UI thread reads the share itself";
    const std::vector<std::string> events = m_share->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "answered " + std::to_string(programId)), 0)
        << "the UI thread reads the share itself";
    // The window is watched for two seconds more, with the workers waiting.
    // (Whether the page lists the photos whose first read never returned is
    // noted, not asked for: their dates may be read before they are listed.)
    std::this_thread::sleep_for(2s);
    if (GetParam().album == Case::Album::ByName) {
        RecordProperty("photos_listed", ListsThePhotos() ? "yes" : "no");
    }
    const auto slowest = m_watch->SlowestAnswer();
    RecordProperty("slowest_answer_ms", std::to_string(slowest.wait.count()));
    EXPECT_LT(slowest.wait, kAnswerBound)
        << "the window did not answer within " << kAnswerBound.count()
        << " ms while the page was shown: the slowest, " << m_watch->Describe();
    m_watch.reset();

    // A setting changed while the album is on screen: no view is hidden
    // after it, so only the end saves it. (A window that does not answer
    // cannot be asked; the end is measured all the same.)
    const bool answers = !AskWithin("view", 5000ms).empty();
    if (answers) {
        EXPECT_EQ(AskWithin(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)", 5000ms),
                  "ok 1");
        EXPECT_NE(SavedInterval(), L"7") << "saved before the end";
    }
    if (GetParam().accountRemoved) {
        // No answer comes: the UI thread waits for the read from here on.
        (void)AskWithin("run RemovePhotoAccount(Folder|" + account + ")", 2000ms);
        ASSERT_TRUE(AskWithin("view", 2000ms).empty()) << "the UI thread does not wait for the hung read";
    }
    ASSERT_FALSE(HasLineStartingWith(m_share->Events(), "released")) << "a read returned before the end";

    const XWindowId window = GetParam().ending == Case::Ending::CloseButton ? m_x->MainWindow() : 0;
    const auto asked = std::chrono::steady_clock::now();
    switch (GetParam().ending) {
    case Case::Ending::Sigterm:
        g_subprocess_send_signal(m_program, SIGTERM);
        break;
    case Case::Ending::Sigint:
        g_subprocess_send_signal(m_program, SIGINT);
        break;
    case Case::Ending::CloseButton:
        m_x->Close(window);
        break;
    }
    // Looked at every 5 ms: when the program wrote its last line, and when
    // it was gone (every thread of it ended: the kernel says it exited,
    // whether or not GLib has reaped it yet).
    std::optional<std::chrono::steady_clock::duration> lastLine, gone;
    while (!gone && std::chrono::steady_clock::now() - asked < kPatience) {
        std::this_thread::sleep_for(5ms);
        const auto now = std::chrono::steady_clock::now() - asked;
        if (!lastLine && HasLineStartingWith(FileLines(Trace()), "ended with _exit"))
            lastLine = now;
        siginfo_t exited{};
        if (waitid(P_PID, id_t(programId), &exited, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            exited.si_pid == programId)
            gone = now;
    }
    ASSERT_TRUE(gone) << "the program still ran 30 s after it was asked to end; its last steps: "
                      << LastLines(Trace());
    ASSERT_TRUE(WaitFor([&] { return g_subprocess_get_identifier(m_program) == nullptr; }, 60s));
    const auto ms = [](std::chrono::steady_clock::duration span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) + " ms";
    };
    ASSERT_TRUE(lastLine) << "the end was not cut short: " << LastLines(Trace());
    RecordProperty("ended_itself_ms", ms(*lastLine));
    RecordProperty("gone_ms", ms(*gone));
    EXPECT_LT(*lastLine, kEndBound) << "the program ended itself " << ms(*lastLine) << " after it was asked";
    EXPECT_LT(*gone, kGoneBound) << "the program was gone " << ms(*gone) << " after it was asked";
    ASSERT_TRUE(g_subprocess_get_if_exited(m_program)) << "ended by a signal";
    EXPECT_EQ(g_subprocess_get_exit_status(m_program), 0);
    if (answers) {
        EXPECT_EQ(SavedInterval(), L"7") << "the setting changed during the run was not saved";
    }

    // It was the reads that held the end up: the program's end let them go.
    for (const std::string& reader : readers) {
        EXPECT_TRUE(
            WaitFor([&] { return HasLineStartingWith(m_share->Events(), "released " + reader); }, 10s))
            << "the read of thread " << reader << " still waits";
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndOnADeadShare, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
