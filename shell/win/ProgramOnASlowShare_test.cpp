// The real program, as a new user, with a linked folder on a network share
// behind a poor link: every read of a photo's bytes is answered half a
// second after it was asked (glimmerbox_hung_share's slow mode, a FUSE file
// system of the test's own; testing/HungShare.cpp). The user opens the
// folder's album of twelve photos: while the page lists them and their tiles
// come, the window answers within a second every time it is asked, and none
// of the share's reads comes from the UI thread. (On a local disk the
// slowest answer is some tens of milliseconds.) On a share that serves one
// read at a time, an album whose listing reads every photo's date takes its
// time: the folder has answered, so its page says all the while that it
// loads the photos, its spinner turning, never that the folder has not
// answered yet, and the note goes when the photos come.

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

// `count` photos of their own colours in `source`, named photo10.jpg, ...
std::vector<std::string> WritePhotos(const fs::path& source, int count) {
    fs::create_directories(source);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("photo" + std::to_string(10 + i) + ".jpg");
        const shelltest::Rgb colour{(20 * i) % 256, (255 - 20 * i) % 256, (90 * i) % 256};
        std::ofstream(source / names.back(), std::ios::binary)
            << shelltest::FlatJpeg(colour, albumtesting::JpegForm::Baseline, 320, 240);
    }
    return names;
}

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

    // `count` small photos of their own colours, served by the share (one
    // read at a time, with `oneAtATime`) in a folder the user linked while
    // the link was good (here: an empty folder, which the share then covers).
    // Skips the test where FUSE cannot be had.
    void ShareLinkedPhotos(int count, bool oneAtATime) {
        const fs::path source = m_root.Path() / "source";
        m_names = WritePhotos(source, count);
        fs::create_directories(Share());
        m_account = LinkFolder(Share());
        ASSERT_FALSE(m_account.empty());
        shelltest::FuseShare::Options options{m_names, m_root.Path() / "share.log", kReadTime, source};
        options.oneAtATime = oneAtATime;
        m_share = std::make_unique<shelltest::FuseShare>(Share(), options);
        if (!m_share->NoFuse().empty())
            GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                         << m_share->NoFuse();
        ASSERT_TRUE(m_share->Mounted()) << "the slow share did not mount: " << m_share->Errors();
    }

    std::vector<std::string> m_names;
    std::string m_account;

    std::unique_ptr<shelltest::FuseShare> m_share;
    std::unique_ptr<shelltest::AnswerWatch> m_watch;
};

TEST_F(ProgramOnASlowShare, TheWindowAnswersWithinASecondWhileAnAlbumOfTwelvePhotosOpens) {
    ASSERT_NO_FATAL_FAILURE(ShareLinkedPhotos(kPhotoCount, false));
    if (IsSkipped())
        return;
    const std::vector<std::string>& names = m_names;
    const std::string& account = m_account;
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

// The album's settings, and whether its listing reads every photo's date
// under them (grouped by date, or sorted by date) or only lists the folder.
struct SlowListing {
    const char* name;
    int grouping; // glimmerBox.qxPhotoAlbum.autoFilter.kind
    int sort;     // glimmerBox.qxPhotoAlbum.sort.kind
    bool readsDates;
};

void PrintTo(const SlowListing& c, std::ostream* out) {
    *out << c.name;
}

class AlbumOnASlowShare : public ProgramOnASlowShare, public ::testing::WithParamInterface<SlowListing> {};

// Twenty photos on a share that serves one read at a time, each half a
// second after the one before: a listing that reads their dates takes some
// ten seconds. The folder itself answered at once: meanwhile the album page
// says that it loads the photos, its spinner turning, past the time a
// folder that has not answered would be said to, and never that; the note
// goes when the photos come. A listing that reads no photo comes at once.
TEST_P(AlbumOnASlowShare, ThePageSaysThatItLoadsThePhotosUntilTheyList) {
    const SlowListing& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShareLinkedPhotos(20, true));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    // The user's choices, made at home (no album page on top to reload).
    EXPECT_EQ(Ask("run SetPhotoAlbumViewAutoFilterKind(" + std::to_string(c.grouping) + ")").rfind("ok ", 0),
              0u);
    EXPECT_EQ(Ask("run SetPhotoAlbumViewSortKind(" + std::to_string(c.sort) + ")").rfind("ok ", 0), 0u);

    ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_account));
    ASSERT_TRUE(WaitFor([&] { return PageShows("status"); }, 60s)) << "the album's page did not come up";
    const auto up = std::chrono::steady_clock::now();
    if (c.readsDates) {
        // Watched until past the time the note would come.
        const auto until = up + shelltest::kFolderNoteAfter + 2s;
        bool said = false;
        (void)WaitFor(
            [&] {
                said = said || PageShows("silent");
                return said || PageShows("tile-0") || std::chrono::steady_clock::now() > until;
            },
            120s);
        EXPECT_FALSE(said) << "the page said that the folder, which answered, has not answered yet";
        EXPECT_FALSE(PageShows("tile-0"))
            << "the folder listed before the note's time: the test shows nothing";
        EXPECT_TRUE(PageShows("loading"));
        EXPECT_TRUE(PageShows("spinner"));
        SaveWindow(std::string("slow-share-loading-") + c.name);
    }
    EXPECT_TRUE(WaitFor([&] { return PageShows("tile-0"); }, 120s)) << "the album never listed";
    const auto listed = std::chrono::steady_clock::now();
    RecordProperty("listed_ms", std::to_string(shelltest::Milliseconds(listed - up)));
    EXPECT_FALSE(PageShows("status")) << "the note stays beside the photos";
    if (!c.readsDates) {
        EXPECT_LT(listed - up, shelltest::kFolderNoteAfter)
            << "the folder listed late: the test shows nothing";
    }
    SaveWindow(std::string("slow-share-listed-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(Settings, AlbumOnASlowShare,
                         ::testing::Values(SlowListing{"GroupedByDay", 1, 0, true},
                                           SlowListing{"SortedByDate", 0, 2, true},
                                           SlowListing{"SortedByTitle", 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
