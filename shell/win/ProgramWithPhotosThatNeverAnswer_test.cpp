// The real program, as a new user, with linked folders on network shares
// (glimmerbox_hung_share, a FUSE file system of the test's own;
// testing/HungShare.cpp) whose folders list at once, but where the reads of
// one photo never answer (a cloud placeholder whose download never comes,
// the others answering each read after 200 ms), or those of every photo (a
// share whose server went away after the listing). The album, grouped by
// day as a new user has it, shows the twenty-nine photos that answer a few
// seconds after they would without the one that does not, which is placed
// by its file's time; an album none of whose photos answer lists its tiles
// all the same, and opening it again and again leaves no more than four
// threads waiting in its reads.

#include "app/album/QXPhotoFileLooks.h"
#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

constexpr int kPhotoCount = 30;
// How long the share takes to answer each read of a photo that answers.
constexpr auto kReadTime = 200ms;
// How much later than its album would without it the others of a photo
// that never answers may have their tiles on a loaded machine, beyond the
// few seconds given to that photo.
constexpr auto kLoadedMachineSlack = 5s;
// Openings of the album whose photos never answer.
constexpr int kOpenings = 20;
// The readers those openings may leave waiting for good.
constexpr std::size_t kReadersLeft = 4;

class ProgramWithPhotosThatNeverAnswer : public shelltest::AlbumProgram {
protected:
    ProgramWithPhotosThatNeverAnswer()
        : AlbumProgram("glimmerbox-unanswered-photos", "program-unanswered-photos-failure") {}

    void TearDown() override {
        AlbumProgram::TearDown(); // ends the program before its shares
        for (auto& [folder, share] : m_shares) {
            share.reset();
            EXPECT_FALSE(shelltest::IsMountPoint(folder)) << folder << " is still mounted";
        }
    }

    // Small photos of their own colours in `folder`; their names.
    std::vector<std::string> MakePhotos(const fs::path& folder, int count) {
        fs::create_directories(folder);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(PhotoName(i));
            const shelltest::Rgb colour{(53 * i) % 256, (97 * i + 40) % 256, (151 * i + 80) % 256};
            std::ofstream(folder / names.back(), std::ios::binary)
                << shelltest::FlatJpeg(colour, albumtesting::JpegForm::Baseline, 320, 240);
        }
        return names;
    }
    static std::string PhotoName(int i) { return "photo" + std::to_string(10 + i) + ".jpg"; }
    // Links the folder `name` (an empty folder, which the share then covers,
    // as a user linked it while the share was not mounted) and mounts a
    // share of `options` on it; `account` is the account's name. Skips the
    // test where FUSE cannot be had.
    void LinkAndMount(const std::string& name, shelltest::FuseShare::Options options, std::string& account) {
        const fs::path folder = m_root.Path() / name;
        fs::create_directories(folder);
        account = LinkFolder(folder);
        ASSERT_FALSE(account.empty());
        options.log = m_root.Path() / (name + ".log");
        auto& share = m_shares.emplace_back(folder, nullptr).second;
        share = std::make_unique<shelltest::FuseShare>(folder, options);
        if (!share->NoFuse().empty())
            GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                         << share->NoFuse();
        ASSERT_TRUE(share->Mounted()) << "the share did not mount: " << share->Errors();
    }
    shelltest::FuseShare& Share(std::size_t index) { return *m_shares.at(index).second; }
    // Opens an account's album and waits for its page to be up: its
    // loading note, or its first tile where the album lists at once (a
    // second opening) and the note has gone before it is looked for.
    void OpenAlbumPage(const std::string& account) {
        ASSERT_NO_FATAL_FAILURE(OpenAlbum(account));
        ASSERT_TRUE(WaitFor([&] { return PageShows("status") || PageShows("tile-0"); }, 60s))
            << "the album's page did not come up";
    }
    // Opens an account's album of `names`: how long until its page has a
    // tile for each, and until each but `silent` has its picture; nothing
    // after two minutes, when `missing` names the photos without one.
    struct Times {
        std::optional<std::chrono::milliseconds> listed, pictured;
    };
    Times OpenAndTime(const std::string& account, const std::vector<std::string>& names,
                      const std::string& silent, std::vector<std::string>& missing) {
        const auto start = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                         start);
        };
        Times times;
        EXPECT_NO_FATAL_FAILURE(OpenAlbum(account));
        const std::string lastTile = "tile-" + std::to_string(names.size() - 1);
        (void)WaitFor(
            [&] {
                if (!times.listed && PageShows(lastTile))
                    times.listed = since();
                missing.clear();
                for (const std::string& name : names)
                    if (name != silent && TileFileOf(account, name).empty())
                        missing.push_back(name);
                if (missing.empty() && !times.pictured)
                    times.pictured = since();
                return times.listed && times.pictured;
            },
            120s);
        return times;
    }

    std::vector<std::pair<fs::path, std::unique_ptr<shelltest::FuseShare>>> m_shares;
};

// The album whose photos all answer lists as soon as their dates are read
// (a second or so on an idle machine, more under a sanitizer on a loaded
// one); with one that never answers, the page has all thirty no more than
// the few seconds given to that one later, and the twenty-nine others get
// their pictures.
TEST_F(ProgramWithPhotosThatNeverAnswer, OnePhotoThatNeverAnswersDelaysTheOthersByAFewSecondsAtMost) {
    const fs::path source = m_root.Path() / "source";
    const std::vector<std::string> names = MakePhotos(source, kPhotoCount);
    const std::string silent = names[7];
    std::string answering, placeholder;
    ASSERT_NO_FATAL_FAILURE(LinkAndMount("answering", {names, {}, kReadTime, source}, answering));
    if (IsSkipped())
        return;
    shelltest::FuseShare::Options options{names, {}, kReadTime, source};
    options.neverAnswered = silent;
    ASSERT_NO_FATAL_FAILURE(LinkAndMount("placeholder", options, placeholder));
    ASSERT_NO_FATAL_FAILURE(StartAtHome({1280, 1024}));

    std::vector<std::string> missing;
    const Times whole = OpenAndTime(answering, names, {}, missing);
    ASSERT_TRUE(whole.listed && whole.pictured)
        << "the album whose photos all answer did not list, or has no tiles of "
        << ::testing::PrintToString(missing);
    ASSERT_NO_FATAL_FAILURE(GoHome());
    const Times others = OpenAndTime(placeholder, names, silent, missing);
    RecordProperty("whole_album_listed_ms", std::to_string(whole.listed->count()));
    RecordProperty("whole_album_pictures_ms", std::to_string(whole.pictured->count()));
    RecordProperty("others_listed_ms", others.listed ? std::to_string(others.listed->count()) : "none");
    RecordProperty("others_pictures_ms", others.pictured ? std::to_string(others.pictured->count()) : "none");
    ASSERT_TRUE(others.listed) << "the page never got the photos";
    EXPECT_LE(*others.listed, *whole.listed + kQXPhotoLookGrace + kLoadedMachineSlack)
        << "the photos that answer waited for the one that never does";
    EXPECT_TRUE(others.pictured) << "no tiles of " << ::testing::PrintToString(missing);
    EXPECT_FALSE(PageShows("silent")) << "the folder answers";
    EXPECT_TRUE(TileFileOf(placeholder, silent).empty()) << "a tile of the photo that never answers";
    EXPECT_EQ(Share(1).HeldReads(), 1u) << "the photo that never answers was read again while it waited";
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "album-one-photo-never-answers"));
}

// The slider, opened from the tile before the photo that never answers (that
// photo has no tile to open it from), is moved onto it and past it: the
// pictures around it are asked for, but its own is not read by the slider's
// workers (only the look at it waits in its read), the slider shows the
// photos beside it with their pictures, and the album shown again has its
// tiles.
TEST_F(ProgramWithPhotosThatNeverAnswer, TheSliderOverAPhotoThatNeverAnswersHoldsNoWorkerOfItsPictures) {
    constexpr int kSliderPhotos = 12;
    constexpr int kSilent = 7;
    const fs::path source = m_root.Path() / "source";
    const std::vector<std::string> names = MakePhotos(source, kSliderPhotos);
    shelltest::FuseShare::Options options{names, {}, kReadTime, source};
    options.neverAnswered = names[kSilent];
    std::string account;
    ASSERT_NO_FATAL_FAILURE(LinkAndMount("placeholder", options, account));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome({1280, 1024}));
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage(account));
    const std::string lastTile = "tile-" + std::to_string(kSliderPhotos - 1);
    ASSERT_TRUE(WaitFor([&] { return PageShows(lastTile); }, 60s)) << "the album did not list";

    const auto shows = [&](int i) {
        const auto middle = MiddleOfWindow();
        const shelltest::Rgb own{(53 * i) % 256, (97 * i + 40) % 256, (151 * i + 80) % 256};
        return middle && shelltest::Near(*middle, own, 28);
    };
    // Opens the slider at `first`, then steps as given; at each photo that
    // answers, its picture shows.
    const auto slide = [&](int first, const std::vector<int>& steps) {
        int at = first;
        for (std::size_t i = 0; i <= steps.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(Ask(steps[i - 1] > 0 ? "run PhotoSliderNext" : "run PhotoSliderPrevious"), "ok 1");
                at += steps[i - 1];
            }
            EXPECT_TRUE(WaitForView("PhotoSlider(Folder) showing " + std::to_string(at), 60s)) << m_view;
            if (at == kSilent) // past the time the slider and a first read wait
                std::this_thread::sleep_for(8s);
            else
                EXPECT_TRUE(WaitFor([&] { return shows(at); }, 60s))
                    << "the slider does not show photo " << at;
        }
    };
    EXPECT_EQ(Ask("run ShowView(PhotoSlider|Folder|" + account + "||" + std::to_string(kSilent - 1) + ")"),
              "ok 1");
    slide(kSilent - 1, {+1, +1, -1, -1});
    SaveWindow("slider-over-a-photo-that-never-answers");
    EXPECT_EQ(Share(0).HeldReads(), 1u) << "a worker of the slider reads the photo that never answers";
    EXPECT_EQ(Ask("run ShowView(PhotoAlbum|Folder|" + account + ")"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|")) << m_view;
    std::vector<std::string> missing;
    EXPECT_TRUE(WaitFor(
        [&] {
            missing.clear();
            for (int i = 0; i < kSliderPhotos; ++i)
                if (i != kSilent && !PageShows("tile-" + std::to_string(i)))
                    missing.push_back(names[std::size_t(i)]);
            return missing.empty();
        },
        60s))
        << "the album shown again has no tiles of " << ::testing::PrintToString(missing);
    EXPECT_EQ(Share(0).HeldReads(), 1u) << "a worker reads the photo that never answers";
}

TEST_F(ProgramWithPhotosThatNeverAnswer, OpeningsOfAnAlbumWhosePhotosNeverAnswerLeaveAtMostFourReaders) {
    // A folder on the local disk, opened first, so that what a first
    // opening of any album starts for good is there before the count.
    const fs::path pictures = m_root.Path() / "pictures";
    (void)MakePhotos(pictures, 2);
    const std::string local = LinkFolder(pictures);
    ASSERT_FALSE(local.empty());
    std::vector<std::string> names;
    for (int i = 0; i < kPhotoCount; ++i)
        names.push_back(PhotoName(i));
    std::string account;
    ASSERT_NO_FATAL_FAILURE(LinkAndMount("share", {names, {}, {}, {}}, account));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage(local));
    EXPECT_TRUE(WaitFor([&] { return PageShows("tile-1"); }, 60s)) << "the local album did not list";
    ASSERT_NO_FATAL_FAILURE(GoHome());
    std::this_thread::sleep_for(3s); // the local album's readers end a second after their work
    const std::size_t before = Threads().size();

    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage(account));
    EXPECT_TRUE(WaitFor([&] { return PageShows("tile-" + std::to_string(kPhotoCount - 1)); }, 15s))
        << "the album did not list: its photos' reads held it";
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "album-no-photo-answers"));
    ASSERT_NO_FATAL_FAILURE(GoHome());
    for (int i = 1; i < kOpenings; ++i) {
        ASSERT_NO_FATAL_FAILURE(OpenAlbumPage(account));
        ASSERT_NO_FATAL_FAILURE(GoHome());
    }
    const std::size_t most = WatchThreads({}, 5000ms).most;
    RecordProperty("threads_added", std::to_string(most - std::min(most, before)));
    const std::size_t readers = Share(0).Readers().size();
    EXPECT_LE(most, before + kReadersLeft) << kOpenings << " openings of the album added " << most - before
                                           << " threads; " << readers << " threads read from the share";
    EXPECT_LE(readers, kReadersLeft) << "threads that read from the share";
}

} // namespace
