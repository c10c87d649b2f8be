// The real program, as a new user, in a long session: ten linked folders of
// two photos each, on the local disk or each on a network share of its own
// (glimmerbox_hung_share answering every read at once, a FUSE file system of
// the test's own; testing/HungShare.cpp), whose albums are opened one after
// another again and again, home between, each until it lists its photos.
// After the first rounds the program's heap, its resident memory, its threads
// and its web engine's memory stay where they were however many albums are
// opened, and SIGTERM after the long session ends the program within the
// bound of a short one.

#include "framework/core/QXLifecycleTrace.h"
#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/FuseShare.h"
#include "shell/win/testing/ProgramEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

constexpr int kAlbums = 10;
const std::vector<std::string> kPhotos = {"a.jpg", "b.jpg"};
// Rounds (every album opened once) before the first measure, and after it.
constexpr int kWarmUpRounds = 2;
constexpr int kRounds = 8;
// What the session may add after the warm-up: 20 MB and 10 threads for 300
// openings, the heap and the resident memory each.
constexpr std::uint64_t kMostBytesPerOpening = (20u << 20) / 300;
constexpr long kMostAddedThreads = 10;
// What the web engine's processes may add in the session: their caches come
// and go by some megabytes, while a page left behind keeps about one there.
constexpr std::uint64_t kMostEngineBytes = 20u << 20;
// The end after the long session, to the program's last step: the bound of
// any end (a desktop session gives a program a few seconds).
constexpr auto kEndBound = 3s;
constexpr const char* kIntervalKey = "glimmerBox.qxPhotoSlideshow.interval";

struct Where {
    const char* name;
    bool shares;
};

void PrintTo(const Where& where, std::ostream* out) {
    *out << where.name;
}

// The program's resident memory in bytes (VmRSS), or 0.
std::uint64_t ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

// The resident memory of the processes `pid` started (its web engine's), in
// bytes.
std::uint64_t ChildrenResidentBytes(pid_t pid) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        std::ifstream stat(it->path() / "stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size())
            continue;
        if (std::strtol(text.c_str() + close + 4, nullptr, 10) == pid)
            bytes += ResidentBytes(std::atoi(it->path().filename().c_str()));
    }
    return bytes;
}

// What was added from `before` to `after`, in megabytes.
std::string Megabytes(std::uint64_t before, std::uint64_t after) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f MB", (double(after) - double(before)) / double(1u << 20));
    return text;
}

class ProgramLongSession : public shelltest::AlbumProgram, public ::testing::WithParamInterface<Where> {
protected:
    ProgramLongSession() : AlbumProgram("glimmerbox-long-session", "program-long-session-failure") {}

    void TearDown() override {
        AlbumProgram::TearDown(); // ends the program before its shares
        m_shares.clear();
        for (int i = 0; i < kAlbums; ++i)
            EXPECT_FALSE(shelltest::IsMountPoint(Folder(i))) << "a share is still mounted";
    }

    fs::path Folder(int i) const { return m_root.Path() / ("folder" + std::to_string(i)); }
    fs::path Trace() const { return m_root.Path() / "lifecycle.trace"; }

    // Ten folders of the two photos, linked as the user would (on a share:
    // an empty folder, which the share then covers). Skips the test where
    // FUSE cannot be had.
    void LinkTheFolders(bool shares) {
        const fs::path source = m_root.Path() / "source";
        fs::create_directories(source);
        for (std::size_t i = 0; i < kPhotos.size(); ++i)
            std::ofstream(source / kPhotos[i], std::ios::binary) << shelltest::FlatJpeg(
                shelltest::kPhotoColours[i], albumtesting::JpegForm::Baseline, 320, 240);
        for (int i = 0; i < kAlbums; ++i) {
            fs::create_directories(Folder(i));
            if (!shares)
                for (const std::string& name : kPhotos)
                    fs::copy_file(source / name, Folder(i) / name);
            m_accounts.push_back(LinkFolder(Folder(i)));
            ASSERT_FALSE(m_accounts.back().empty());
            if (!shares)
                continue;
            m_shares.push_back(std::make_unique<shelltest::FuseShare>(
                Folder(i),
                shelltest::FuseShare::Options{kPhotos, m_root.Path() / ("share" + std::to_string(i) + ".log"),
                                              1ms, source}));
            if (!m_shares.back()->NoFuse().empty())
                GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                             << m_shares.back()->NoFuse();
            ASSERT_TRUE(m_shares.back()->Mounted()) << "a share did not mount: " << m_shares.back()->Errors();
        }
    }

    // Opens every album once, each until it lists its photos, home between.
    void OpenEveryAlbum() {
        for (const std::string& account : m_accounts) {
            ASSERT_NO_FATAL_FAILURE(OpenAlbum(account));
            ASSERT_TRUE(WaitFor([&] { return PageShows("tile-" + std::to_string(kPhotos.size() - 1)); }, 60s))
                << "the album of " << account << " did not list its photos";
            ASSERT_NO_FATAL_FAILURE(GoHome());
        }
    }

    // What the program holds at home once its work has settled: the heap,
    // the resident memory, and the threads it kept for two seconds (its
    // workers' helpers come and go).
    struct Held {
        std::uint64_t heap = 0;
        std::uint64_t resident = 0;
        std::uint64_t engine = 0;
        std::map<std::string, std::string> threads;
        ThreadsWatched watched;
    };
    Held Measure(const std::map<std::string, std::string>& before) {
        std::this_thread::sleep_for(2s);
        Held held;
        held.watched = WatchThreads(before, 2s);
        held.threads = Threads();
        const std::string heap = Ask("heap");
        EXPECT_EQ(heap.rfind("heap ", 0), 0u) << heap;
        held.heap = heap.size() > 5 ? std::strtoull(heap.c_str() + 5, nullptr, 10) : 0;
        held.resident = ResidentBytes(Pid());
        held.engine = ChildrenResidentBytes(Pid());
        return held;
    }

    std::vector<std::string> m_accounts;
    std::vector<std::unique_ptr<shelltest::FuseShare>> m_shares;
};

TEST_P(ProgramLongSession, StaysFlatAndEndsAsQuicklyAsAfterAShortOne) {
    ASSERT_NO_FATAL_FAILURE(LinkTheFolders(GetParam().shares));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome({}, {{kQXTraceLifecycleVariable, Trace().string()}}));

    for (int round = 0; round < kWarmUpRounds; ++round)
        ASSERT_NO_FATAL_FAILURE(OpenEveryAlbum());
    const Held warm = Measure({});
    for (int round = 0; round < kRounds; ++round)
        ASSERT_NO_FATAL_FAILURE(OpenEveryAlbum());
    const Held late = Measure(warm.threads);

    const int openings = kRounds * kAlbums;
    const std::uint64_t most = kMostBytesPerOpening * openings;
    RecordProperty("heap_added", Megabytes(warm.heap, late.heap));
    RecordProperty("resident_added", Megabytes(warm.resident, late.resident));
    RecordProperty("engine_added", Megabytes(warm.engine, late.engine));
    RecordProperty("threads", std::to_string(warm.watched.kept) + " -> " + std::to_string(late.watched.kept));
    EXPECT_LE(late.heap, warm.heap + most)
        << "the heap grew by " << Megabytes(warm.heap, late.heap) << " in " << openings << " openings";
    EXPECT_LE(late.engine, warm.engine + kMostEngineBytes)
        << "the web engine's processes grew by " << Megabytes(warm.engine, late.engine) << " in " << openings
        << " openings: pages left behind";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's program holds freed memory back for a while: there the
    // heap alone tells what the session kept.
    EXPECT_LE(late.resident, warm.resident + most)
        << "the resident memory grew by " << Megabytes(warm.resident, late.resident) << " in " << openings
        << " openings";
#endif
    EXPECT_LE(late.watched.Added(warm.threads), kMostAddedThreads)
        << "threads kept after " << openings
        << " more openings, beside those kept before: " << ::testing::PrintToString(late.watched.added);

    // A setting changed at home: only the end saves it.
    EXPECT_EQ(Ask(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)"), "ok 1");
    const auto asked = std::chrono::steady_clock::now();
    g_subprocess_send_signal(m_program, SIGTERM);
    const shelltest::ProgramEnd end = shelltest::WaitForProgramEnd(m_program, Trace(), asked, 60s);
    RecordProperty("end", end.Describe());
    ASSERT_TRUE(end.EndedWell()) << end.Describe();
    EXPECT_LT(end.ended, kEndBound) << end.Describe();
    EXPECT_EQ(shelltest::SavedPreference(shelltest::SettingsFile(m_root.Path()), kIntervalKey), L"7")
        << end.Describe();
}

INSTANTIATE_TEST_SUITE_P(Albums, ProgramLongSession,
                         ::testing::Values(Where{"OnTheLocalDisk", false}, Where{"OnShares", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
