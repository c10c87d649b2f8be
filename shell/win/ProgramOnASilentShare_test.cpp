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
#include <ostream>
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
        // The newest first: a dead one would unmount the folder as it ends.
        m_freshShare.reset();
        while (!m_laterDeadShares.empty())
            m_laterDeadShares.pop_back();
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
    // Shares that died on the folder after the first one, each mounted once
    // the one before it was unmounted, in that order.
    std::vector<std::unique_ptr<shelltest::FuseShare>> m_laterDeadShares;
    // A share mounted where the dead ones were, once the last was unmounted.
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

// How shares died on the album's folder before a fresh one was mounted
// there, and how that one answers.
struct FreshShareCase {
    const char* name;
    // Shares mounted on the folder one after another (each once the one
    // before it was unmounted, lazily: its looks wait on), each of which
    // stopped answering.
    int deadShares;
    // Openings of the album on each dead share, each up this long, the home
    // page between them.
    int openings;
    std::chrono::milliseconds openFor;
    // The fresh share is mounted while the last of those openings is still
    // up, and the album is opened again over it at once.
    bool freshMountedWhileOpen;
    // The fresh share answers each opening of its folder this late (a
    // server slow to list).
    std::chrono::milliseconds freshListsAfter;
    // While the look at the fresh share waits, the dead shares fail the
    // looks they held (as soft mounts do when their waits time out): the
    // folder missing, as far as those looks could tell.
    bool deadLooksFail;
};

void PrintTo(const FreshShareCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFreshShareWhereDeadOnesWere : public ProgramOnASilentShare,
                                           public ::testing::WithParamInterface<FreshShareCase> {
protected:
    // Unmounts the dead share on the folder (lazily: whatever waits in it
    // waits on) and mounts `options` there.
    std::unique_ptr<shelltest::FuseShare> MountInPlace(const shelltest::FuseShare::Options& options) {
        shelltest::FuseShare& dead = m_laterDeadShares.empty() ? *m_share : *m_laterDeadShares.back();
        EXPECT_TRUE(dead.Detach()) << "the dead share could not be unmounted";
        auto share = std::make_unique<shelltest::FuseShare>(Share(), options);
        EXPECT_TRUE(share->Mounted()) << "the share did not mount: " << share->Errors();
        return share;
    }
    // Whether one of `share`'s threads waits in a look at it.
    static bool LookedAt(const shelltest::FuseShare& share) {
        return shelltest::HasLineStartingWith(share.Events(), "look ");
    }
};

// The share's server went away, the album was opened meanwhile, and its looks
// wait for good; a fresh share with four photos is mounted on the same
// folder. However often the album was opened on the dead shares, and
// whatever their looks say meanwhile, the album's next opening lists the
// fresh share's photos, without a note that the folder cannot be found or
// has not answered, and its slider shows them, without a restart.
TEST_P(ProgramFreshShareWhereDeadOnesWere, TheNextOpeningListsTheFreshSharesPhotos) {
    const FreshShareCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithTheShareSilent());
    std::chrono::steady_clock::time_point lastLook;
    for (int dead = 0; dead < c.deadShares; ++dead) {
        if (dead > 0) {
            shelltest::FuseShare::Options options{
                kPhotos, m_root.Path() / ("dead-" + std::to_string(dead) + ".log"), {}, {}};
            options.canGoSilent = true;
            m_laterDeadShares.push_back(MountInPlace(options));
            ASSERT_TRUE(m_laterDeadShares.back()->Mounted());
            ASSERT_TRUE(m_laterDeadShares.back()->GoSilent());
        }
        const shelltest::FuseShare& share = dead == 0 ? *m_share : *m_laterDeadShares.back();
        for (int i = 0; i < c.openings; ++i) {
            ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
            if (i == 0) {
                ASSERT_TRUE(WaitFor([&] { return LookedAt(share); }, 60s))
                    << "the program never looked at the share";
                lastLook = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(c.openFor);
            if (c.freshMountedWhileOpen && dead + 1 == c.deadShares && i + 1 == c.openings)
                break;
            ASSERT_NO_FATAL_FAILURE(GoHome());
        }
    }

    const fs::path photos = m_root.Path() / "fresh";
    fs::create_directories(photos);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 4; ++i) {
        names.push_back("fresh-" + std::to_string(i) + ".jpg");
        std::ofstream(photos / names.back(), std::ios::binary)
            << shelltest::FlatJpeg(shelltest::kPhotoColours[i]);
    }
    shelltest::FuseShare::Options options{names, m_root.Path() / "fresh.log", 1ms, photos};
    options.listAfter = c.freshListsAfter;
    m_freshShare = MountInPlace(options);
    ASSERT_TRUE(m_freshShare->Mounted());
    const auto mounted = std::chrono::steady_clock::now();
    std::size_t listed = 0;
    for (const auto& entry : fs::directory_iterator(Share()))
        listed += entry.is_regular_file();
    ASSERT_EQ(listed, names.size()) << "the fresh share does not list its photos";

    WatchTheWindow();
    const std::string last = "tile-" + std::to_string(names.size() - 1);
    bool missingSaid = false;
    int listedAt = 0;
    for (int opening = 1; opening <= 2 && listedAt == 0; ++opening) {
        if (opening > 1) {
            ADD_FAILURE()
                << "the first opening after the fresh share was mounted did not list its photos; it "
                << (PageShows("silent") ? "says that the folder does not answer" : "shows no note");
            ASSERT_NO_FATAL_FAILURE(GoHome());
        }
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(OpenAlbumPage());
        if (opening == 1) {
            RecordProperty("fresh_mounted_after_the_last_dead_look_ms",
                           std::to_string(shelltest::Milliseconds(mounted - lastLook)));
            RecordProperty("fresh_asked_after_the_last_dead_look_ms",
                           std::to_string(shelltest::Milliseconds(asked - lastLook)));
        }
        if (opening == 1 && c.deadLooksFail) {
            ASSERT_TRUE(
                WaitFor([&] { return shelltest::HasLineStartingWith(m_freshShare->Events(), "list "); }, 60s))
                << "the program never looked at the fresh share's folder";
            ASSERT_TRUE(m_share->AnswerAgain());
            for (const auto& dead : m_laterDeadShares)
                ASSERT_TRUE(dead->AnswerAgain());
        }
        if (WaitFor(
                [&] {
                    missingSaid = missingSaid || PageShows("empty");
                    return PageShows(last);
                },
                60s))
            listedAt = opening;
    }
    RecordProperty("listed_at_opening", std::to_string(listedAt));
    ASSERT_NE(listedAt, 0) << "the album does not list the fresh share's photos; it "
                           << (PageShows("silent") ? "says that the folder does not answer"
                                                   : "shows no note");
    EXPECT_FALSE(missingSaid) << "the album said that its folder cannot be found while its photos came";
    EXPECT_FALSE(PageShows("silent"));
    EXPECT_FALSE(PageShows("empty"));
    EXPECT_TRUE(
        shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), std::string("album-fresh-share-") + c.name));
    ASSERT_NO_FATAL_FAILURE(OpenSlider());
    EXPECT_TRUE(
        WaitFor([&] { return Ask("view").find(" showing ") != std::string::npos && ShowsAPhoto(); }, 60s))
        << "the slider shows no photo of the fresh share: " << Ask("view");
    EXPECT_FALSE(PageShows("notice")) << "the slider says that the folder cannot be found";
    EXPECT_TRUE(
        shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), std::string("slider-fresh-share-") + c.name));
    ExpectTheWindowAnswered("while the album listed the fresh share");
}

const FreshShareCase kFreshShareCases[] = {
    {"OneDeadOpening", 1, 1, 4000ms, false, 0ms, false},
    {"FourDeadOpenings", 1, 4, 4000ms, false, 0ms, false},
    {"SixDeadOpenings", 1, 6, 4000ms, false, 0ms, false},
    // The fresh share's album opened within moments of the dead share's look.
    {"OpenedAgainAtOnce", 1, 1, 0ms, true, 0ms, false},
    // Two shares died one after the other; the third lists slowly, and the
    // dead ones' looks fail while its look waits.
    {"TwoDeadSharesThenASlowOne", 2, 1, 4000ms, false, 3000ms, true},
};

INSTANTIATE_TEST_SUITE_P(Shares, ProgramFreshShareWhereDeadOnesWere, ::testing::ValuesIn(kFreshShareCases),
                         [](const ::testing::TestParamInfo<FreshShareCase>& info) {
                             return info.param.name;
                         });

} // namespace
