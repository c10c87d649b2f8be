/*
 * Runs a FUSE server as a child process and lets a test steer it, so that reads from a mounted
 * folder come late or not at all. The options become command-line arguments; after that the test
 * directs the server by signals and learns what it did from its log, which Events reads afresh at
 * each call. The constructor waits for the mount, and the destructor ends the server, then
 * unmounts what it left behind unless Detach already did.
 */
#include "shell/win/testing/FuseShare.h"

#include "shell/win/testing/ProgramTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace shelltest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The server's exit status when FUSE cannot be had here (testing/HungShare.cpp).
constexpr int kNoFuse = 77;

} // namespace

std::vector<std::string> FileLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

bool IsMountPoint(const fs::path& folder) {
    std::ifstream mounts("/proc/self/mountinfo");
    // The spaces around the path make it match as a whole field: /tmp/share is not found in a line
    // that has /tmp/share2.
    for (std::string line; std::getline(mounts, line);)
        if (line.find(" " + folder.string() + " ") != std::string::npos)
            return true;
    return false;
}

// Unmounts the file system on `folder` at once, leaving whatever waits in
// it waiting: root unmounts itself, a user through FUSE's own helper, as
// the server mounted.
static bool UnmountLazily(const fs::path& folder) {
    if (geteuid() == 0 && umount2(folder.c_str(), MNT_DETACH) == 0)
        return true;
    const gchar* argv[] = {"fusermount3", "-u", "-z", folder.c_str(), nullptr};
    gint status = 0;
    return g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                        nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

FuseShare::FuseShare(const fs::path& folder, Options options)
    : m_folder(folder), m_options(std::move(options)) {
    // Opened only as a probe. A failure leaves m_server null and m_mounted false, which the
    // destructor, GoSilent, AnswerAgain and Detach check for.
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        m_noFuse = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
        return;
    }
    ::close(device);
    std::vector<std::string> arguments;
    // A delay above zero selects the slow share: 200 ms gives --answer-after 200 and the source
    // folder. oneAtATime, neverAnswered and silentFiles are passed on only then, and
    // firstReadsAnswer only for a hung share; otherwise they are dropped without a message.
    if (m_options.answerAfter.count() > 0)
        arguments = {"--answer-after", std::to_string(m_options.answerAfter.count()),
                     m_options.source.string()};
    if (m_options.answerAfter.count() > 0 && m_options.oneAtATime)
        arguments.push_back("--one-at-a-time");
    if (m_options.answerAfter.count() > 0 && !m_options.neverAnswered.empty())
        arguments.insert(arguments.end(), {"--never-answer", m_options.neverAnswered});
    for (const std::string& silent : m_options.silentFiles)
        if (m_options.answerAfter.count() > 0)
            arguments.insert(arguments.end(), {"--never-answer", silent});
    if (m_options.answerAfter.count() == 0 && m_options.firstReadsAnswer)
        arguments.push_back("--first-reads-answer");
    if (m_options.canGoSilent)
        arguments.push_back("--can-go-silent");
    if (m_options.listAfter.count() > 0)
        arguments.insert(arguments.end(), {"--list-after", std::to_string(m_options.listAfter.count())});
    arguments.insert(arguments.end(), {folder.string(), m_options.log.string()});
    arguments.insert(arguments.end(), m_options.files.begin(), m_options.files.end());
    m_server = SpawnProgram(GLIMMERBOX_HUNG_SHARE, arguments, {}, "", m_options.log.string() + ".err");
    // The wait also ends when the server does, so a refused mount does not cost the full 60 s. The
    // log is then read again to tell the two outcomes apart.
    m_mounted = m_server &&
                WaitFor([&] { return HasLineStartingWith(Events(), "mounted") || Ended(); }, 60s) &&
                HasLineStartingWith(Events(), "mounted");
    // Only exit status kNoFuse marks FUSE as unavailable here. After a timeout or another status
    // m_noFuse stays empty while Mounted() is false, so a caller can tell a missing facility from
    // a failure.
    if (!m_mounted && m_server && Ended() && g_subprocess_wait(m_server, nullptr, nullptr) &&
        g_subprocess_get_if_exited(m_server) && g_subprocess_get_exit_status(m_server) == kNoFuse)
        m_noFuse = "the mount was refused: " + Errors();
}

FuseShare::~FuseShare() {
    if (m_server) {
        if (!Ended())
            g_subprocess_send_signal(m_server, SIGTERM);
        // The kill after 20 s keeps the unbounded wait that follows from hanging on a server that
        // does not act on SIGTERM.
        if (!WaitFor([&] { return Ended(); }, 20s))
            g_subprocess_force_exit(m_server);
        (void)g_subprocess_wait(m_server, nullptr, nullptr); // ended either way
        g_object_unref(m_server);
    }
    // The server was killed before it unmounted.
    if (!m_detached && IsMountPoint(m_folder))
        (void)UnmountLazily(m_folder); // the test's tear-down reports a mount left
}

// Signals the server and waits for the line it logs when it followed.
static bool SignalAndWait(GSubprocess* server, int signal, const std::vector<std::string>& before,
                          const std::function<std::vector<std::string>()>& events, const std::string& line) {
    const auto count = [&](const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(), line);
    };
    // The log keeps the lines of earlier calls, so they are counted: with one "silent" there
    // already, a second GoSilent waits for two. `before` has to be read ahead of the signal, or a
    // quick server's new line would be counted in and the wait would run out.
    const auto had = count(before);
    g_subprocess_send_signal(server, signal);
    return WaitFor([&] { return count(events()) > had; }, 60s);
}

bool FuseShare::GoSilent() {
    return m_server && SignalAndWait(
                           m_server, SIGUSR1, Events(), [this] { return Events(); }, "silent");
}

bool FuseShare::AnswerAgain() {
    return m_server && SignalAndWait(
                           m_server, SIGUSR2, Events(), [this] { return Events(); }, "answering");
}

bool FuseShare::Detach() {
    // m_detached is set only once the unmount worked, so a failed call can be repeated and the
    // destructor still tries.
    if (!m_mounted || m_detached || !UnmountLazily(m_folder))
        return false;
    m_detached = true;
    return true;
}

std::vector<std::string> FuseShare::Readers() const {
    std::vector<std::string> readers;
    // Each thread is listed once: "read 12", "read 15", "read 12" gives 12 and 15.
    for (const std::string& line : Events())
        if (line.rfind("read ", 0) == 0 &&
            std::find(readers.begin(), readers.end(), line.substr(5)) == readers.end())
            readers.push_back(line.substr(5));
    return readers;
}

std::size_t FuseShare::HeldReads() const {
    const std::vector<std::string> events = Events();
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [](const std::string& line) { return line.rfind("hung ", 0) == 0; }));
}

std::string FuseShare::Errors() const {
    std::string text;
    for (const std::string& line : FileLines(m_options.log.string() + ".err"))
        text += line + "\n";
    return text;
}

} // namespace shelltest
