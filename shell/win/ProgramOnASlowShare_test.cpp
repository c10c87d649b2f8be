// The real program, as a new user, with a linked folder on a network share
// behind a poor link: every read of a photo's bytes is answered half a
// second after it was asked (glimmerbox_hung_share's slow mode, a FUSE file
// system of the test's own; testing/HungShare.cpp). The user opens the
// folder's album of twelve photos: while the page lists them and their tiles
// come, the window answers within a second every time it is asked, and none
// of the share's reads comes from the UI thread. (On a local disk the
// slowest answer is some tens of milliseconds.)

#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/AnswerWatch.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

constexpr int kPhotoCount = 12;
// How long the share takes to answer each read.
constexpr auto kReadTime = 500ms;
// The longest the window may keep the user waiting.
constexpr auto kAnswerBound = 1000ms;

class ProgramOnASlowShare : public shelltest::AlbumProgram {
protected:
    ProgramOnASlowShare() : AlbumProgram("glimmerbox-slow-share", "program-slow-share-failure") {}

    void TearDown() override {
        m_watch.reset();
        AlbumProgram::TearDown(); // ends the program before its share
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the slow share is still mounted";
    }

    fs::path Share() const { return m_root.Path() / "share"; }
    std::string Socket() const { return m_root.String() + "/runtime/___glimmerboxWindowClass___"; }

    std::unique_ptr<shelltest::FuseShare> m_share;
    std::unique_ptr<shelltest::AnswerWatch> m_watch;
};

TEST_F(ProgramOnASlowShare, TheWindowAnswersWithinASecondWhileAnAlbumOfTwelvePhotosOpens) {
    // Twelve small photos of their own colours, served by the share.
    const fs::path source = m_root.Path() / "source";
    fs::create_directories(source);
    std::vector<std::string> names;
    for (int i = 0; i < kPhotoCount; ++i) {
        names.push_back("photo" + std::to_string(10 + i) + ".jpg");
        const shelltest::Rgb colour{20 * i, 255 - 20 * i, (90 * i) % 256};
        std::ofstream(source / names.back(), std::ios::binary)
            << shelltest::FlatJpeg(colour, albumtesting::JpegForm::Baseline, 320, 240);
    }
    // The user linked the folder while the link was good (here: an empty
    // folder, which the share then covers).
    fs::create_directories(Share());
    const std::string account = LinkFolder(Share());
    ASSERT_FALSE(account.empty());
    m_share = std::make_unique<shelltest::FuseShare>(
        Share(), shelltest::FuseShare::Options{names, m_root.Path() / "share.log", kReadTime, source});
    if (!m_share->NoFuse().empty())
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                     << m_share->NoFuse();
    ASSERT_TRUE(m_share->Mounted()) << "the slow share did not mount: " << m_share->Errors();

    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    const pid_t programId = Pid();
    const auto start = std::chrono::steady_clock::now();
    m_watch = std::make_unique<shelltest::AnswerWatch>(Socket(), 60000ms);
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(account));
    // The album has opened when every photo has its tile.
    std::vector<std::string> missing;
    EXPECT_TRUE(WaitFor(
        [&] {
            missing.clear();
            for (const std::string& name : names)
                if (TileFileOf(account, name).empty())
                    missing.push_back(name);
            return missing.empty();
        },
        180s))
        << "no tiles of " << ::testing::PrintToString(missing);
    RecordProperty("album_opened_ms",
                   std::to_string(shelltest::Milliseconds(std::chrono::steady_clock::now() - start)));
    const auto slowest = m_watch->SlowestAnswer();
    RecordProperty("slowest_answer_ms", std::to_string(slowest.wait.count()));
    EXPECT_LT(slowest.wait, kAnswerBound)
        << "the window did not answer within " << kAnswerBound.count()
        << " ms while the album opened: the slowest, " << m_watch->Describe();
    const std::vector<std::string> readers = m_share->Readers();
    EXPECT_FALSE(readers.empty()) << "the share was never read";
    EXPECT_EQ(std::count(readers.begin(), readers.end(), std::to_string(programId)), 0)
        << "the UI thread reads the photos itself";
}

} // namespace
