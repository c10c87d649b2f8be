// The real program, as a new user, with linked folders on network shares
// (glimmerbox_hung_share, a FUSE file system of the test's own;
// testing/HungShare.cpp) whose folders list at once, but where the reads of
// one photo never answer (a cloud placeholder whose download never comes,
// the others answering each read after 200 ms), or those of every photo (a
// share whose server went away after the listing). The album, grouped by
// day as a new user has it, shows the twenty-nine photos that answer a few
// seconds after they would without the one that does not, which is placed
// by its file's time; an album none of whose photos answer lists its tiles
// all the same, and opening it again and again leaves no more threads
// waiting in its reads than its file system's readers and their ceiling of
// reads set aside. Photos whose reads never answer hold back none of the
// others, wherever they lie, nor another album of their share, and a share
// mounted afresh where they hung shows them. While such an album is shown,
// its tiles waiting still, the program and its web engine's processes use
// next to no processor time.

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
// The readers those openings may leave waiting for good: those a file system
// none of whose reads answered has at work, and those set aside.
constexpr std::size_t kReadersLeft = kQXPhotoReadersUnproven + kQXPhotoReadersSetAside;
// How long after its album's opening an answering photo may have its tile
// beside photos that never answer: ten seconds, and on a loaded machine under
// a sanitizer (tiles made at two a second there) three times that. Where the
// silent photos hold the others back, none of theirs ever comes.
constexpr auto kTileBound = 30s;
// How long the tiles of photos that have not come may shimmer as they are
// made, with some slack for a loaded machine; after that they keep still.
constexpr auto kTilesShimmer = 5s;
// How long the album is watched then, and the most of a core that the
// program and its web engine may use meanwhile.
constexpr auto kWatched = 10s;
constexpr double kMostOfACore = 0.10;

class ProgramWithPhotosThatNeverAnswer : public shelltest::AlbumProgram {
protected:
    ProgramWithPhotosThatNeverAnswer()
        : AlbumProgram("glimmerbox-unanswered-photos", "program-unanswered-photos-failure") {}

    void TearDown() override {
        AlbumProgram::TearDown(); // ends the program before its shares
        // The latest first: a share mounted afresh on a folder ends before
        // the one detached from it.
        for (auto it = m_shares.rbegin(); it != m_shares.rend(); ++it)
            it->second.reset();
        for (auto& [folder, share] : m_shares)
            EXPECT_FALSE(shelltest::IsMountPoint(folder)) << folder << " is still mounted";
    }

    // Small photos of their own colours in `folder`; their names.
    std::vector<std::string> MakePhotos(const fs::path& folder, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(PhotoName(i));
        WritePhotos(folder, names);
        return names;
    }
    // Those photos of `names`, which may lie in sub-folders of `folder`.
    static void WritePhotos(const fs::path& folder, const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            fs::create_directories((folder / names[i]).parent_path());
            const shelltest::Rgb colour{int(53 * i) % 256, int(97 * i + 40) % 256, int(151 * i + 80) % 256};
            std::ofstream(folder / names[i], std::ios::binary)
                << shelltest::FlatJpeg(colour, albumtesting::JpegForm::Baseline, 320, 240);
        }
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
    // The same for a share of kPhotoCount photos whose reads never answer
    // (its folder lists at once).
    void LinkAShareThatNeverAnswers(std::string& account) {
        std::vector<std::string> names;
        for (int i = 0; i < kPhotoCount; ++i)
            names.push_back(PhotoName(i));
        LinkAndMount("share", {names, {}, {}, {}}, account);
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

TEST_F(ProgramWithPhotosThatNeverAnswer, OpeningsOfAnAlbumWhosePhotosNeverAnswerLeaveAtMostEightReaders) {
    // A folder on the local disk, opened first, so that what a first
    // opening of any album starts for good is there before the count.
    const fs::path pictures = m_root.Path() / "pictures";
    (void)MakePhotos(pictures, 2);
    const std::string local = LinkFolder(pictures);
    ASSERT_FALSE(local.empty());
    std::string account;
    ASSERT_NO_FATAL_FAILURE(LinkAShareThatNeverAnswers(account));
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

// An album none of whose photos answer, shown: its tiles wait still for
// their pictures, and the program costs a laptop's battery next to nothing.
TEST_F(ProgramWithPhotosThatNeverAnswer, AnAlbumWhosePhotosNeverAnswerCostsNextToNothingWhileShown) {
    std::string account;
    ASSERT_NO_FATAL_FAILURE(LinkAShareThatNeverAnswers(account));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome({1280, 1024}));
    ASSERT_NO_FATAL_FAILURE(OpenAlbumPage(account));
    ASSERT_TRUE(WaitFor([&] { return PageShows("tile-" + std::to_string(kPhotoCount - 1)); }, 60s))
        << "the album did not list";
    std::this_thread::sleep_for(kTilesShimmer);
    const std::vector<pid_t> processes = shelltest::ProcessTree(Pid());
    const shelltest::CpuSample sample = shelltest::SampleCpu(processes, kWatched);
    RecordProperty("cores_used", std::to_string(sample.ran));
    RecordProperty("processes", std::to_string(processes.size()));
    EXPECT_GE(processes.size(), 2u) << "the web engine's process was not found";
    EXPECT_LT(sample.ran, kMostOfACore)
        << "the program and its web engine used " << sample.ran
        << " of a core while the album waited for its photos; busiest:" << sample.busiest;
    EXPECT_TRUE(PageShows("tile-0")) << "the album's tiles went";
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "album-still-placeholders"));
}

// Photos whose reads never answer (cloud placeholders not yet downloaded)
// on a share whose other reads answer: where they lie in an album grouped by
// day, every other photo has its tile within ten seconds of the opening; a
// second album of the share, opened after one with such photos, gets its
// tiles; and once the share is mounted afresh where they hung, the album's
// next opening has their tiles and its slider shows them.
struct SilentPhotosCase {
    const char* name;
    std::vector<std::string> photos; // on the share, in folders a/ and b/ or not
    std::vector<std::string> silent; // those whose reads never answer
    std::string album;               // the album opened first ("" the share's own)
    std::string secondAlbum;         // opened after it, when not empty
    bool freshMount;                 // the share mounted afresh before the album is opened again
};

void PrintTo(const SilentPhotosCase& c, std::ostream* out) {
    *out << c.name;
}

class SilentPhotosOnAShare : public ProgramWithPhotosThatNeverAnswer,
                             public ::testing::WithParamInterface<SilentPhotosCase> {
protected:
    // Opens the album `album` of `account` ("" the account's own folder).
    void OpenAlbumOf(const std::string& account, const std::string& album) {
        if (album.empty())
            return OpenAlbum(account);
        EXPECT_EQ(Ask("run ShowView(PhotoAlbum|Folder|" + account + "|" + album + ")"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|")) << m_view;
    }
    // Opens the album and waits until each of `names` has its tile: how
    // long that took, or nothing after `bound`, when `missing` names those
    // without one.
    std::optional<std::chrono::milliseconds> OpenAndTimeTiles(const std::string& account,
                                                              const std::string& album,
                                                              const std::vector<std::string>& names,
                                                              std::chrono::seconds bound,
                                                              std::vector<std::string>& missing) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NO_FATAL_FAILURE(OpenAlbumOf(account, album));
        const bool all = WaitFor(
            [&] {
                missing.clear();
                for (const std::string& name : names)
                    if (TileFileOf(account, fs::path(name).filename().string()).empty())
                        missing.push_back(name);
                return missing.empty();
            },
            bound);
        if (!all)
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    }
    static std::vector<std::string> In(const std::vector<std::string>& names, const std::string& album,
                                       const std::vector<std::string>& but = {}) {
        std::vector<std::string> in;
        const std::string folder = album.empty() ? "" : album.substr(1) + "/";
        for (const std::string& name : names)
            if (name.rfind(folder, 0) == 0 && name.find('/', folder.size()) == std::string::npos &&
                std::find(but.begin(), but.end(), name) == but.end())
                in.push_back(name);
        return in;
    }
};

TEST_P(SilentPhotosOnAShare, AnsweringPhotosGetTheirTiles) {
    const SilentPhotosCase& c = GetParam();
    const fs::path source = m_root.Path() / "source";
    WritePhotos(source, c.photos);
    shelltest::FuseShare::Options options{c.photos, {}, kReadTime, source};
    options.silentFiles = c.silent;
    std::string account;
    ASSERT_NO_FATAL_FAILURE(LinkAndMount("share", options, account));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome({1280, 1024}));
    const std::string screenshot = std::string("silent-photos-") + c.name;

    if (c.freshMount) {
        // Opened while the photos' reads hang, until each has been read
        // and the page has given up waiting for them.
        ASSERT_NO_FATAL_FAILURE(OpenAlbumOf(account, c.album));
        EXPECT_TRUE(WaitFor([&] { return Share(0).HeldReads() >= c.silent.size(); }, 60s))
            << Share(0).HeldReads() << " of the photos' reads came";
        std::this_thread::sleep_for(kQXPhotoLookGrace + 1s);
        ASSERT_NO_FATAL_FAILURE(GoHome());
        // The server dies; a fresh one is mounted where it was.
        ASSERT_TRUE(Share(0).Detach()) << "the share could not be unmounted";
        shelltest::FuseShare::Options fresh{c.photos, m_root.Path() / "fresh.log", kReadTime, source};
        auto& share = m_shares.emplace_back(m_shares.front().first, nullptr).second;
        share = std::make_unique<shelltest::FuseShare>(m_shares.front().first, fresh);
        ASSERT_TRUE(share->Mounted()) << "the fresh share did not mount: " << share->Errors();
    }

    const std::vector<std::string> answering =
        In(c.photos, c.album, c.freshMount ? std::vector<std::string>{} : c.silent);
    std::vector<std::string> missing;
    const auto tiles =
        OpenAndTimeTiles(account, c.album, answering, c.freshMount ? 60s : kTileBound, missing);
    RecordProperty("tiles_ms", tiles ? std::to_string(tiles->count()) : "none");
    EXPECT_TRUE(tiles) << "no tiles of " << ::testing::PrintToString(missing) << " within "
                       << (c.freshMount ? 60 : kTileBound.count()) << " s";
    std::this_thread::sleep_for(3s); // the page shows the last tiles made (for the screenshot only)
    LetThePagePaint();
    SaveWindow(screenshot + "-album");

    if (!c.secondAlbum.empty()) {
        ASSERT_NO_FATAL_FAILURE(GoHome());
        const auto second =
            OpenAndTimeTiles(account, c.secondAlbum, In(c.photos, c.secondAlbum), kTileBound, missing);
        RecordProperty("second_album_tiles_ms", second ? std::to_string(second->count()) : "none");
        EXPECT_TRUE(second) << "no tiles of " << ::testing::PrintToString(missing) << " in the second album";
        std::this_thread::sleep_for(3s); // as above
        LetThePagePaint();
        SaveWindow(screenshot + "-second-album");
    }
    if (c.freshMount) {
        EXPECT_EQ(Ask("run ShowView(PhotoSlider|Folder|" + account + "|" + c.album + "|0)"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoSlider(Folder)")) << m_view;
        EXPECT_TRUE(WaitFor([&] { return Ask("view").find(" showing ") != std::string::npos; }, 60s))
            << "the slider shows no photo of the fresh share: " << Ask("view");
        SaveWindow(screenshot + "-slider");
    }
}

std::vector<std::string> Photos(const std::string& folder, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(folder + "photo" + std::to_string(10 + i) + ".jpg");
    return names;
}
std::vector<std::string> Picked(const std::vector<std::string>& names, const std::vector<int>& picked) {
    std::vector<std::string> some;
    for (int i : picked)
        some.push_back(names[i]);
    return some;
}
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentPhotosOnAShare,
    ::testing::Values(SilentPhotosCase{"HungThenAFreshMount", Photos("", 4), Photos("", 4), "", "", true},
                      SilentPhotosCase{"FourFirstOfThirty", Photos("", 30),
                                       Picked(Photos("", 30), {0, 1, 2, 3}), "", "", false},
                      SilentPhotosCase{"FourInTheMiddle", Photos("", 30),
                                       Picked(Photos("", 30), {13, 14, 15, 16}), "", "", false},
                      SilentPhotosCase{"EightSpread", Photos("", 30),
                                       Picked(Photos("", 30), {0, 4, 8, 12, 16, 20, 24, 28}), "", "", false},
                      SilentPhotosCase{"ASecondAlbumAfterOneWithFourSilent",
                                       Joined(Photos("a/", 10), Photos("b/", 6)),
                                       Picked(Photos("a/", 10), {2, 3, 6, 9}), "/a", "/b", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
