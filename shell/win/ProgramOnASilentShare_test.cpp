// The real program, as a new user, with a linked folder on a network share
// whose server has stopped answering altogether: a look at the folder, at a
// name in it or at its list never returns (glimmerbox_hung_share gone
// silent, a FUSE file system of the test's own; testing/HungShare.cpp).
// The album's page and the slider's say that the folder does not answer
// instead of loading for ever, the window answers within a second all the
// while, openings of the album again and again wait for the one look at the
// folder that is under way instead of adding a thread each, and once the
// share fails those looks (as a soft mount does in the end), the answers
// come to pages the user has left: they are left alone.

#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/AnswerWatch.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

// The longest the window may keep the user waiting.
constexpr auto kAnswerBound = 1000ms;
// Openings of the album and its slider while the share is silent.
constexpr int kOpenings = 20;

class ProgramOnASilentShare : public shelltest::AlbumProgram {
protected:
    ProgramOnASilentShare() : AlbumProgram("glimmerbox-silent-share", "program-silent-share-failure") {}

    void TearDown() override {
        m_watch.reset();
        AlbumProgram::TearDown(); // ends the program before its share
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the silent share is still mounted";
    }

    fs::path Share() const { return m_root.Path() / "share"; }
    std::string Socket() const { return m_root.String() + "/runtime/___glimmerboxWindowClass___"; }

    // The user linked the folder while the share answered; the program
    // starts at home, and the share stops answering.
    void StartWithTheShareSilent() {
        fs::create_directories(Share());
        m_account = LinkFolder(Share());
        ASSERT_FALSE(m_account.empty());
        shelltest::FuseShare::Options options{{"a.jpg", "b.jpg"}, m_root.Path() / "share.log", {}, {}};
        options.canGoSilent = true;
        m_share = std::make_unique<shelltest::FuseShare>(Share(), options);
        if (!m_share->NoFuse().empty())
            GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                         << m_share->NoFuse();
        ASSERT_TRUE(m_share->Mounted()) << "the share did not mount: " << m_share->Errors();
        ASSERT_NO_FATAL_FAILURE(StartAtHome());
        ASSERT_TRUE(m_share->GoSilent());
    }
    // From here on the window is watched (the first page the program
    // builds is not: that is the web engine's own start).
    void WatchTheWindow() { m_watch = std::make_unique<shelltest::AnswerWatch>(Socket(), 60000ms); }

    // Opens the album as its tile on the home page does, and waits for its
    // page to be up.
    void OpenAlbumPage() {
        ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_account));
        ASSERT_TRUE(WaitFor([&] { return Shows("status"); }, 60s)) << "the album's page did not come up";
    }
    // Opens the album's slider at its first photo, as its tile does, and
    // waits for its page to be up.
    void OpenSlider() {
        EXPECT_EQ(Ask("run ShowView(PhotoSlider|Folder|" + m_account + "||0)"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoSlider(Folder)")) << m_view;
        ASSERT_TRUE(WaitFor([&] { return Shows("stage"); }, 60s)) << "the slider's page did not come up";
    }
    // The threads that wait in a look at the share.
    std::size_t Lookers() const {
        std::vector<std::string> threads;
        for (const std::string& line : m_share->Events())
            if (line.rfind("look ", 0) == 0 &&
                std::find(threads.begin(), threads.end(), line) == threads.end())
                threads.push_back(line);
        return threads.size();
    }
    void ExpectTheWindowAnswered(const char* while_) {
        ASSERT_TRUE(m_watch);
        const auto slowest = m_watch->SlowestAnswer();
        EXPECT_LT(slowest.wait, kAnswerBound) << "the window did not answer within " << kAnswerBound.count()
                                              << " ms " << while_ << ": the slowest, " << m_watch->Describe();
    }

    std::string m_account;
    std::unique_ptr<shelltest::FuseShare> m_share;
    std::unique_ptr<shelltest::AnswerWatch> m_watch;
};

TEST_F(ProgramOnASilentShare, TheAlbumAndTheSliderSayTheFolderDoesNotAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    WatchTheWindow();
    EXPECT_TRUE(WaitFor([&] { return Shows("silent"); }, 60s)) << "the album page never said so";
    EXPECT_FALSE(Shows("loading"));
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "album-folder-silent"));

    ASSERT_NO_FATAL_FAILURE(OpenSlider());
    EXPECT_TRUE(WaitFor([&] { return Shows("silent"); }, 60s)) << "the slider never said so";
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "slider-folder-silent"));
    ExpectTheWindowAnswered("while the pages waited for the folder");
}

TEST_F(ProgramOnASilentShare, OpeningsOfTheAlbumWaitForTheOneLookAtItsFolder) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    WatchTheWindow();
    ASSERT_TRUE(WaitFor([&] { return Lookers() > 0; }, 60s)) << "the program never looked at the share";
    ASSERT_NO_FATAL_FAILURE(GoHome());
    const std::size_t before = Threads();
    for (int i = 0; i < kOpenings; ++i) {
        ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
        ASSERT_NO_FATAL_FAILURE(OpenSlider());
        ASSERT_NO_FATAL_FAILURE(GoHome());
    }
    const std::size_t most = MostThreadsOver(5s);
    RecordProperty("threads_added", std::to_string(most - before));
    EXPECT_LE(most, before + 2) << kOpenings << " openings of the album added " << most - before
                                << " threads; " << Lookers() << " threads wait in a look at the share";
    // Forty pages built one after another take their time on a loaded
    // machine: the slowest answer is noted here, held to the bound where the
    // pages wait (the tests around this one).
    RecordProperty("slowest_answer_ms", std::to_string(m_watch->SlowestAnswer().wait.count()));
}

TEST_F(ProgramOnASilentShare, PagesLeftBeforeTheirFolderAnswersAreLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    ASSERT_TRUE(WaitFor([&] { return Lookers() > 0; }, 60s)) << "the program never looked at the share";
    ASSERT_NO_FATAL_FAILURE(GoHome());
    ASSERT_NO_FATAL_FAILURE(OpenSlider());
    ASSERT_NO_FATAL_FAILURE(GoHome());
    // The looks fail now: the folder is missing, said to pages long gone. A
    // worker's answer is handed to the UI thread before the worker ends, so
    // the answers have come once the threads that looked are gone.
    const std::size_t waiting = Threads();
    WatchTheWindow();
    ASSERT_TRUE(m_share->AnswerAgain());
    EXPECT_TRUE(WaitFor([&] { return Threads() < waiting; }, 60s)) << "the looks never ended";
    EXPECT_EQ(Ask("view"), "view Home");
    ExpectTheWindowAnswered("while the answers came");
}

} // namespace
