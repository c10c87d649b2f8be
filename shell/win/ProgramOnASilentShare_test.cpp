// The real program, as a new user, with a linked folder on a network share
// whose server has stopped answering altogether: a look at the folder, at a
// name in it or at its list never returns (glimmerbox_hung_share gone
// silent, a FUSE file system of the test's own; testing/HungShare.cpp).
// The album's page and the slider's show from the start that they wait, and
// say in their time that the folder has not answered yet instead of loading
// without a word, the window answers within a second all the while,
// openings of the album again and again add at most four looks at the
// folder however long they go on, a fresh share mounted where the dead one
// was lists at the album's next opening, and once the share fails those
// looks (as a soft mount does in the end), the answers come to pages the
// user has left: they are left alone. Pages still open then list the
// photos that the share serves again, without a note that the folder cannot
// be opened.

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
// The most looks at one folder that may wait at once.
constexpr std::size_t kMostLooks = 4;
// The photos of the share, one colour each (a slow share of its own, when
// it answers, serves them 50 ms after each read).
const std::vector<std::string> kPhotos = {"a.jpg", "b.jpg"};
constexpr auto kServedAfter = 50ms;

class ProgramOnASilentShare : public shelltest::AlbumProgram {
protected:
    ProgramOnASilentShare() : AlbumProgram("glimmerbox-silent-share", "program-silent-share-failure") {}

    void TearDown() override {
        m_watch.reset();
        AlbumProgram::TearDown(); // ends the program before its shares
        m_freshShare.reset();     // before the dead one, which would unmount the folder as it ends
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the silent share is still mounted";
    }

    fs::path Share() const { return m_root.Path() / "share"; }
    std::string Socket() const { return m_root.String() + "/runtime/___glimmerboxWindowClass___"; }

    // The user linked the folder while the share answered; the program
    // starts at home, and the share stops answering. With `serving`, the
    // share serves its photos once it answers again; otherwise their reads
    // never answer either.
    void StartWithTheShareSilent(bool serving = false) {
        fs::create_directories(Share());
        m_account = LinkFolder(Share());
        ASSERT_FALSE(m_account.empty());
        shelltest::FuseShare::Options options{kPhotos, m_root.Path() / "share.log", {}, {}};
        if (serving) {
            options.source = m_root.Path() / "source";
            fs::create_directories(options.source);
            for (std::size_t i = 0; i < kPhotos.size(); ++i)
                std::ofstream(options.source / kPhotos[i], std::ios::binary) << shelltest::FlatJpeg(
                    shelltest::kPhotoColours[i], albumtesting::JpegForm::Baseline, 320, 240);
            options.answerAfter = kServedAfter;
        }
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
    // page to be up: its loading note, or its first tile where the folder
    // lists at once (a fresh share) and the note has gone before it is
    // looked for.
    void OpenAlbumPage() {
        ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_account));
        ASSERT_TRUE(WaitFor([&] { return PageShows("status") || PageShows("tile-0"); }, 60s))
            << "the album's page did not come up";
    }
    // Opens the album's slider at its first photo, as its tile does, and
    // waits for its page to be up.
    void OpenSlider() {
        EXPECT_EQ(Ask("run ShowView(PhotoSlider|Folder|" + m_account + "||0)"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoSlider(Folder)")) << m_view;
        ASSERT_TRUE(WaitFor([&] { return PageShows("stage"); }, 60s)) << "the slider's page did not come up";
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
    // Whether the middle of the window shows one of the share's photos.
    bool ShowsAPhoto() const {
        const auto middle = MiddleOfWindow();
        for (std::size_t i = 0; middle && i < kPhotos.size(); ++i)
            if (shelltest::Near(*middle, shelltest::kPhotoColours[i], 24))
                return true;
        return false;
    }
    void ExpectTheWindowAnswered(const char* while_) {
        ASSERT_TRUE(m_watch);
        // A request out when this looks counts by its age: one younger than
        // the bound has not failed it (one never answered counts as the
        // watch's patience, a minute).
        const auto slowest = m_watch->SlowestAnswer();
        EXPECT_LT(slowest.wait, kAnswerBound) << "the window did not answer within " << kAnswerBound.count()
                                              << " ms " << while_ << ": the slowest, " << m_watch->Describe();
    }

    std::string m_account;
    std::unique_ptr<shelltest::FuseShare> m_share;
    // A share mounted where the dead one was, once that one was unmounted.
    std::unique_ptr<shelltest::FuseShare> m_freshShare;
    std::unique_ptr<shelltest::AnswerWatch> m_watch;
};

TEST_F(ProgramOnASilentShare, TheAlbumAndTheSliderSayInTheirTimeThatTheFolderHasNotAnsweredYet) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    auto asked = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    auto up = std::chrono::steady_clock::now();
    WatchTheWindow();
    if (ExpectTheFolderNoteInItsTime(asked, up, "album page")) {
        EXPECT_FALSE(PageShows("loading"));
        // The page still waits, and shows it.
        EXPECT_TRUE(PageShows("spinner")) << "the album page's spinner went with its note";
    }
    SaveWindow("album-folder-silent");

    asked = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(OpenSlider());
    up = std::chrono::steady_clock::now();
    // From the start the slider shows that it waits, as the album does
    // (looked at while the note's time is surely still to come).
    if (up - asked < shelltest::kFolderNoteAfter - 1s) {
        EXPECT_TRUE(PageShows("spinner") && PageShows("loading"))
            << "the slider shows a plain black page while it waits";
        std::this_thread::sleep_for(300ms); // painted as laid out
        SaveWindow("slider-waits");
    }
    if (ExpectTheFolderNoteInItsTime(asked, up, "slider")) {
        EXPECT_FALSE(PageShows("loading"));
        EXPECT_TRUE(PageShows("spinner")) << "the slider's spinner went with its note";
    }
    std::this_thread::sleep_for(300ms); // as above
    SaveWindow("slider-folder-silent");
    ExpectTheWindowAnswered("while the pages waited for the folder");
}

// The share answers again, failing the looks that waited first (as a soft
// mount's do when they time out), and serves its photos: the album and the
// slider opened over it meanwhile list them and show them, and neither says
// that the folder cannot be found or opened.
TEST_F(ProgramOnASilentShare, PagesOpenWhenTheShareAnswersAgainShowItsPhotosWithoutAMissingNote) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent(true));
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    ASSERT_NO_FATAL_FAILURE(OpenSlider());
    ASSERT_TRUE(WaitFor([&] { return Lookers() > 0; }, 60s)) << "the program never looked at the share";
    WatchTheWindow();
    ASSERT_TRUE(m_share->AnswerAgain());
    EXPECT_TRUE(WaitFor([&] { return PageShows("stage") && !PageShows("notice") && ShowsAPhoto(); }, 60s))
        << "the slider shows no photo: its stage " << (PageShows("stage") ? "shows" : "does not show")
        << ", its note that the folder cannot be found " << (PageShows("notice") ? "shows" : "does not show");
    SaveWindow("slider-share-answers-again");

    EXPECT_EQ(Ask("run PreviousView"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|")) << m_view;
    EXPECT_TRUE(WaitFor([&] { return PageShows("tile-0") && PageShows("tile-1"); }, 60s))
        << "the album did not list its photos";
    EXPECT_FALSE(PageShows("empty")) << "the album says that its folder cannot be found above its photos";
    EXPECT_FALSE(PageShows("status"));
    ExpectTheWindowAnswered("while the share answered again");
    m_watch.reset(); // the wait for the page's frames below holds the UI thread
    LetThePagePaint();
    SaveWindow("album-share-answers-again");
}

TEST_F(ProgramOnASilentShare, OpeningsOfTheAlbumAddAtMostFourLooksAtItsFolder) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    ASSERT_NO_FATAL_FAILURE(VisitAnotherPage());
    const auto before = Threads();
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    WatchTheWindow();
    ASSERT_TRUE(WaitFor([&] { return Lookers() > 0; }, 60s)) << "the program never looked at the share";
    ASSERT_NO_FATAL_FAILURE(GoHome());
    for (int i = 0; i < kOpenings; ++i) {
        ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
        ASSERT_NO_FATAL_FAILURE(OpenSlider());
        ASSERT_NO_FATAL_FAILURE(GoHome());
    }
    // Watched for a while: threads that are started wait in the share
    // without end, so whatever count is reached stays.
    const auto watched = WatchThreads(before, 5000ms);
    RecordProperty("threads_added", std::to_string(watched.Added(before)));
    RecordProperty("most_threads_added", std::to_string(long(watched.most) - long(before.size())));
    RecordProperty("looks", std::to_string(Lookers()));
    EXPECT_LE(watched.Added(before), long(kMostLooks))
        << kOpenings << " openings of the album added " << watched.Added(before)
        << " threads that wait (new: " << testing::PrintToString(watched.added)
        << ", gone: " << testing::PrintToString(watched.gone) << "); " << Lookers()
        << " threads wait in a look at the share";
    EXPECT_LE(Lookers(), kMostLooks);
    // The openings went on for longer than a look holds later ones: the
    // folder was looked at again, in case it answered by then.
    EXPECT_GE(Lookers(), 2u) << "every opening waited for the first look";
    // Forty pages built one after another take their time on a loaded
    // machine: the slowest answer is noted here, held to the bound where the
    // pages wait (the tests around this one).
    RecordProperty("slowest_answer_ms", std::to_string(m_watch->SlowestAnswer().wait.count()));
}

// The share's server went away and the album was opened meanwhile: its look
// waits for good. The dead mount is unmounted (lazily: its looks wait on)
// and a fresh share with four photos is mounted on the same folder: the
// album's next opening lists them, and its slider shows them, without a
// restart.
TEST_F(ProgramOnASilentShare, AFreshShareWhereTheDeadOneWasListsAtTheNextOpening) {
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    ASSERT_TRUE(WaitFor([&] { return Lookers() > 0; }, 60s)) << "the program never looked at the share";
    ASSERT_TRUE(WaitFor([&] { return PageShows("silent"); }, 60s)) << "the album page never said so";
    ASSERT_NO_FATAL_FAILURE(GoHome());

    const fs::path photos = m_root.Path() / "fresh";
    fs::create_directories(photos);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 4; ++i) {
        names.push_back("fresh-" + std::to_string(i) + ".jpg");
        std::ofstream(photos / names.back(), std::ios::binary)
            << shelltest::FlatJpeg(shelltest::kPhotoColours[i]);
    }
    ASSERT_TRUE(m_share->Detach()) << "the dead share could not be unmounted";
    shelltest::FuseShare::Options options{names, m_root.Path() / "fresh.log", 1ms, photos};
    m_freshShare = std::make_unique<shelltest::FuseShare>(Share(), options);
    ASSERT_TRUE(m_freshShare->Mounted()) << "the fresh share did not mount: " << m_freshShare->Errors();
    std::size_t listed = 0;
    for (const auto& entry : fs::directory_iterator(Share()))
        listed += entry.is_regular_file();
    ASSERT_EQ(listed, names.size()) << "the fresh share does not list its photos";

    WatchTheWindow();
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
    EXPECT_TRUE(WaitFor([&] { return PageShows("tile-" + std::to_string(names.size() - 1)); }, 60s))
        << "the album does not list the fresh share's photos; it "
        << (PageShows("silent") ? "says that the folder does not answer" : "shows no note");
    EXPECT_FALSE(PageShows("silent"));
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "album-fresh-share"));
    ASSERT_NO_FATAL_FAILURE(OpenSlider());
    EXPECT_TRUE(WaitFor([&] { return Ask("view").find(" showing ") != std::string::npos; }, 60s))
        << "the slider shows no photo of the fresh share: " << Ask("view");
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "slider-fresh-share"));
    ExpectTheWindowAnswered("while the album listed the fresh share");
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
    const std::size_t waiting = Threads().size();
    WatchTheWindow();
    ASSERT_TRUE(m_share->AnswerAgain());
    EXPECT_TRUE(WaitFor([&] { return Threads().size() < waiting; }, 60s)) << "the looks never ended";
    std::this_thread::sleep_for(1s); // watched while what the answers queued runs
    EXPECT_EQ(Ask("view"), "view Home");
    ExpectTheWindowAnswered("while the answers came");
}

} // namespace
