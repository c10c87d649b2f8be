// The real program, as a new user, with a linked folder on a network share
// whose server has stopped answering: the folder lists, its photos have a
// size, but a read of their bytes never returns (glimmerbox_hung_share, a
// FUSE file system of the test's own; testing/HungShare.cpp). The user opens
// the folder's album, so a loader thread of the program waits in a read,
// and changes a setting. Then SIGTERM (or SIGINT, or the close button): the
// program ends within 2 s, with exit status 0 and the setting in its
// settings file, whether the wait for that worker comes in the end (the
// album loaders are halted when the services end) or holds the UI thread
// already (the account is being removed, which halts its loaders).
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
#include "shell/win/testing/LinkedFolder.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The last lines of the program's trace, where its end stopped.
std::string LastLines(const fs::path& trace) {
    const auto lines = Lines(trace);
    std::string text;
    for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        text += "\n  " + lines[i];
    return text;
}

bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool IsMountPoint(const fs::path& folder) {
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);)
        if (line.find(" " + folder.string() + " ") != std::string::npos)
            return true;
    return false;
}

// The hung share mounted on a folder for as long as the object lives. Its
// server ends (every waiting read answered, the file system unmounted) when
// the object goes, also when the test failed; a server that does not end is
// killed, which lets the reads go as well, and the folder unmounted here.
// The server's exit status when FUSE cannot be had here (testing/HungShare.cpp).
constexpr int kNoFuse = 77;

class HungShare {
public:
    HungShare(const fs::path& folder, const std::vector<std::string>& files, const fs::path& log)
        : m_folder(folder), m_log(log) {
        const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (device < 0) {
            m_noFuse = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
            return;
        }
        ::close(device);
        std::vector<std::string> arguments = {folder.string(), log.string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        m_server = shelltest::SpawnProgram(GLIMMERBOX_HUNG_SHARE, arguments, {}, "", log.string() + ".err");
        m_mounted = m_server && WaitFor([&] { return Has(Events(), "mounted") || Ended(); }, 60s) &&
                    Has(Events(), "mounted");
        if (!m_mounted && m_server && Ended() && g_subprocess_wait(m_server, nullptr, nullptr) &&
            g_subprocess_get_if_exited(m_server) && g_subprocess_get_exit_status(m_server) == kNoFuse)
            m_noFuse = "the mount was refused: " + Errors();
    }
    ~HungShare() {
        if (m_server) {
            if (!Ended())
                g_subprocess_send_signal(m_server, SIGTERM);
            if (!WaitFor([&] { return Ended(); }, 20s))
                g_subprocess_force_exit(m_server);
            (void)g_subprocess_wait(m_server, nullptr, nullptr); // ended either way
            g_object_unref(m_server);
        }
        if (IsMountPoint(m_folder))
            (void)umount2(m_folder.c_str(), MNT_DETACH); // the server was killed before it unmounted
    }
    HungShare(const HungShare&) = delete;
    HungShare& operator=(const HungShare&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why FUSE cannot be had on this machine, or empty.
    const std::string& NoFuse() const { return m_noFuse; }
    std::vector<std::string> Events() const { return Lines(m_log); }
    // The thread that waits in the first read, or empty.
    std::string Reader() const {
        for (const std::string& line : Events())
            if (line.rfind("read ", 0) == 0)
                return line.substr(5);
        return {};
    }
    std::string Errors() const {
        const auto lines = Lines(m_log.string() + ".err");
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

private:
    bool Ended() const { return g_subprocess_get_identifier(m_server) == nullptr; }

    fs::path m_folder, m_log;
    GSubprocess* m_server = nullptr;
    bool m_mounted = false;
    std::string m_noFuse;
};

// Where the program waits for the worker when it is asked to end, and how
// it is asked.
struct Case {
    const char* name;
    // The UI thread waits for the worker already: the account is being
    // removed, which halts its album loaders, which waits for the read.
    bool uiThreadWaits;
    enum class Ending { Sigterm, Sigint, CloseButton } ending;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"SigtermWhileTheEndWaits", false, Case::Ending::Sigterm},
    {"CloseButtonWhileTheEndWaits", false, Case::Ending::CloseButton},
    {"SigtermWhileTheUiThreadWaits", true, Case::Ending::Sigterm},
    {"SigintWhileTheUiThreadWaits", true, Case::Ending::Sigint},
};

class ProgramEndOnADeadShare : public shelltest::ProgramFixture, public ::testing::WithParamInterface<Case> {
protected:
    ProgramEndOnADeadShare() : ProgramFixture("glimmerbox-dead-share") {}

    void TearDown() override {
        // A program still running (the test failed) is killed, which lets
        // its read go; the share's end answers whatever read still waits and
        // unmounts it, so the wait for the program below cannot hang.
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

    // Whether the program answers a request within `limit` (its UI thread
    // does).
    bool Answers(std::chrono::milliseconds limit) const {
        std::string answer;
        return platform::SendListenerRequest(Socket(), "view", limit, answer);
    }

    std::unique_ptr<HungShare> m_share;
    platform::testing::PrivateDBus m_bus;
    std::unique_ptr<shelltest::PrivateXServer> m_x;
};

TEST_P(ProgramEndOnADeadShare, EndsWithinTwoSecondsWithItsSettingsSaved) {
    // The user linked the folder while the share still answered (here: an
    // empty folder, which the share then covers).
    fs::create_directories(Share());
    const std::string account = shelltest::LinkFolderAsTheUserWould(m_root.Path(), Share(), 2, false);
    ASSERT_FALSE(account.empty());
    m_share = std::make_unique<HungShare>(Share(), std::vector<std::string>{"a.jpg", "b.jpg"},
                                          m_root.Path() / "share.log");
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

    // The user has the album's photos in the order they were taken, so the
    // loader reads their dates when it lists the folder; the album opens,
    // and that worker waits in the first photo's read.
    EXPECT_EQ(Ask("run WritePreferenceInteger(glimmerBox.qxPhotoAlbum.sort.kind|2)"), "ok 1");
    EXPECT_EQ(Ask("run ShowView(PhotoAlbum|Folder|" + account + ")"), "ok 1");
    std::string reader;
    ASSERT_TRUE(WaitFor([&] { return !(reader = m_share->Reader()).empty(); }, 120s))
        << "the program never read a photo; the view is " << Ask("view");
    // (A read on the UI thread itself would hold every signal's handler
    // up: the kernel hands SIGTERM to the main thread, and a read of a
    // network share waits until the thread is killed.)
    ASSERT_NE(reader, std::to_string(programId)) << "the UI thread reads the photo itself";
    ASSERT_TRUE(Answers(60000ms)) << "the UI thread waits for the read";

    // A setting changed while the album is on screen: no view is hidden
    // after it, so only the end saves it.
    EXPECT_EQ(Ask(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)"), "ok 1");
    EXPECT_NE(SavedInterval(), L"7") << "saved before the end";
    if (GetParam().uiThreadWaits) {
        // No answer comes: the UI thread waits for the read from here on.
        std::string answer;
        (void)platform::SendListenerRequest(Socket(), "run RemovePhotoAccount(Folder|" + account + ")",
                                            2000ms, answer);
        ASSERT_FALSE(Answers(2000ms)) << "the UI thread does not wait for the hung read";
    }
    ASSERT_FALSE(Has(m_share->Events(), "released")) << "the read returned before the end";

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
        if (!lastLine && Has(Lines(Trace()), "ended with _exit"))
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
    EXPECT_EQ(SavedInterval(), L"7") << "the setting changed during the run was not saved";

    // It was the read that held the end up: the program's end let it go.
    EXPECT_TRUE(WaitFor([&] { return Has(m_share->Events(), "released " + reader); }, 10s));
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndOnADeadShare, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
