// The real program, as a new user, with a linked folder on a network share
// (glimmerbox_hung_share's slow mode, a FUSE file system of the test's own;
// testing/HungShare.cpp) whose photos answer, but late: one photo's reads
// are held back for twenty seconds while the album is shown (a cloud
// placeholder whose download comes late), or every read takes four seconds
// (a cloud drive fetching each file at its first read, a NAS waking its
// disks). The time a page waits for a photo's first read decides only how
// long it waits: a photo that answers later still gets its tile while the
// page is shown, and a late date taken puts its tile in its day's group.
// What the window shows is read off the screen.

#include "app/album/testing/QXExifFileBuilder.h"
#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using shelltest::Rgb;
using shelltest::WaitFor;

constexpr int kPhotoCount = 12;

// The photos' colours: far from each other and from the page's greys.
Rgb Colour(int i) {
    return {(53 * i + 200) % 256, (97 * i + 40) % 256, (151 * i + 80) % 256};
}

// One case: the share, and what the page must show.
struct LateShare {
    const char* name;
    // Every read of a photo is answered this long after it came.
    std::chrono::milliseconds readTime;
    // The photo whose reads are held back (-1: none), and how long after
    // the album's page came up they are let go.
    int late;
    std::chrono::seconds lateBy;
    // Must show: the late photo's tile within `lateWithin` of its answer;
    // or at least `tiles` tiles by `tilesBy` after the album was asked for.
    std::chrono::seconds lateWithin;
    int tiles;
    std::chrono::seconds tilesBy;
};

void PrintTo(const LateShare& c, std::ostream* out) {
    *out << c.name;
}

class ProgramWithPhotosThatAnswerLate : public shelltest::AlbumProgram,
                                        public ::testing::WithParamInterface<LateShare> {
protected:
    ProgramWithPhotosThatAnswerLate()
        : AlbumProgram("glimmerbox-late-photos", "program-late-photos-failure") {}

    void TearDown() override {
        AlbumProgram::TearDown(); // ends the program before its share
        m_share.reset();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the share is still mounted";
    }

    fs::path Share() const { return m_root.Path() / "share"; }

    // kPhotoCount photos of their own colours, the first half taken on
    // 1 June 2020 and the others on 3 June, all last written on
    // 1 January 2024 (as a copy keeps its own time), served by a share of
    // `c`'s in a folder the user linked. Skips the test where FUSE cannot
    // be had.
    void ShareLinkedPhotos(const LateShare& c) {
        const fs::path source = m_root.Path() / "source";
        fs::create_directories(source);
        std::vector<std::string> names;
        for (int i = 0; i < kPhotoCount; ++i) {
            names.push_back("photo" + std::to_string(10 + i) + ".jpg");
            QXExifFileBuilder exif(false);
            exif.exif.push_back(QXExifFileBuilder::Ascii(
                0x9003, i < kPhotoCount / 2 ? "2020:06:01 12:00:00" : "2020:06:03 12:00:00"));
            const fs::path file = source / names.back();
            std::ofstream(file, std::ios::binary)
                << exif.Into(shelltest::FlatJpeg(Colour(i), albumtesting::JpegForm::Baseline, 320, 240));
            const timespec written{1704110400, 0}; // 2024-01-01 12:00 UTC
            const timespec times[2] = {written, written};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
        }
        fs::create_directories(Share());
        m_account = LinkFolder(Share());
        ASSERT_FALSE(m_account.empty());
        shelltest::FuseShare::Options options{names, m_root.Path() / "share.log", c.readTime, source};
        if (c.late >= 0)
            options.neverAnswered = names[std::size_t(c.late)];
        m_share = std::make_unique<shelltest::FuseShare>(Share(), options);
        if (!m_share->NoFuse().empty())
            GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                         << m_share->NoFuse();
        ASSERT_TRUE(m_share->Mounted()) << "the share did not mount: " << m_share->Errors();
    }

    // Where the page lays tile `i` out in the window, if it shows it.
    std::optional<XRectangle> TileBox(int i) const {
        const Window window = m_x->MainWindow();
        XWindowAttributes place;
        int x = 0, y = 0, width = 0, height = 0;
        if (!window || !XGetWindowAttributes(m_x->Connection(), window, &place) ||
            std::sscanf(Ask("box tile-" + std::to_string(i)).c_str(), "box %d %d %d %d", &x, &y, &width,
                        &height) != 4 ||
            width <= 8 || height <= 8)
            return std::nullopt;
        return XRectangle{short(x - place.x), short(y - place.y), static_cast<unsigned short>(width),
                          static_cast<unsigned short>(height)};
    }
    // Whether tile `i` shows its photo: the middle of its picture frame
    // (a square as wide as the tile at its top) has the photo's colour.
    bool TileShowsItsPhoto(int i) const {
        const auto box = TileBox(i);
        if (!box)
            return false;
        const int middleX = box->x + box->width / 2;
        const int middleY = box->y + std::min(box->width, box->height) / 2;
        XWindowAttributes place;
        if (middleX < 0 || middleY < 0 ||
            !XGetWindowAttributes(m_x->Connection(), m_x->MainWindow(), &place) || middleX >= place.width ||
            middleY >= place.height)
            return false;
        return shelltest::Near(m_x->Pixel(m_x->MainWindow(), middleX, middleY), Colour(i), 28);
    }
    int TilesShowingTheirPhotos() const {
        int shown = 0;
        for (int i = 0; i < kPhotoCount; ++i)
            shown += TileShowsItsPhoto(i) ? 1 : 0;
        return shown;
    }

    std::string m_account;
    std::unique_ptr<shelltest::FuseShare> m_share;
};

TEST_P(ProgramWithPhotosThatAnswerLate, ThePageShowsTheirTilesWhenTheyAnswer) {
    const LateShare& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShareLinkedPhotos(c));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(StartAtHome({1280, 1024}));
    const auto asked = Clock::now();
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_account));
    ASSERT_TRUE(WaitFor([&] { return PageShows("status") || PageShows("tile-0"); }, 60s))
        << "the album's page did not come up";
    const auto up = Clock::now();

    if (c.late < 0) {
        // Counted while the page is shown, up to the time given.
        int shown = 0;
        while (Clock::now() - asked < c.tilesBy && (shown = TilesShowingTheirPhotos()) < kPhotoCount)
            std::this_thread::sleep_for(500ms);
        RecordProperty("tiles_shown", std::to_string(shown));
        SaveWindow(std::string("program-late-photos-") + c.name);
        EXPECT_GE(shown, c.tiles) << "tiles showing their photos "
                                  << shelltest::Milliseconds(Clock::now() - asked)
                                  << " ms after the album was asked for";
        return;
    }

    // The others first, each in its place.
    EXPECT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < kPhotoCount; ++i)
                if (i != c.late && !TileShowsItsPhoto(i))
                    return false;
            return true;
        },
        120s))
        << "the photos that answer did not all get their tiles";
    EXPECT_FALSE(TileShowsItsPhoto(c.late)) << "a tile before the photo answered";
    // Placed by the time its file was written, after the others' days.
    const auto placed = TileBox(c.late);
    const auto secondDay = TileBox(kPhotoCount - 1);
    ASSERT_TRUE(placed && secondDay) << "the tiles are not laid out";
    EXPECT_GT(placed->y, secondDay->y) << "the late photo's tile was placed among the dated ones";
    SaveWindow(std::string("program-late-photos-") + c.name + "-before");

    std::this_thread::sleep_until(up + c.lateBy);
    ASSERT_TRUE(m_share->AnswerAgain()) << "the share did not let the held reads go";
    const auto answered = Clock::now();
    const bool shown = WaitFor([&] { return TileShowsItsPhoto(c.late); }, c.lateWithin + 60s);
    const auto took = Clock::now() - answered;
    RecordProperty("late_tile_ms", shown ? std::to_string(shelltest::Milliseconds(took)) : "none");
    ASSERT_TRUE(shown) << "the late photo never got its tile while the page was shown";
    EXPECT_LE(took, c.lateWithin) << "the late photo's tile came " << shelltest::Milliseconds(took)
                                  << " ms after its file answered";
    // Its date taken, now known, puts it in its day's group, before the
    // second day's photos.
    std::optional<XRectangle> now;
    EXPECT_TRUE(WaitFor(
        [&] {
            now = TileBox(c.late);
            return now && now->y < secondDay->y;
        },
        10s))
        << "the late photo's tile stayed in the group of its file's time";
    EXPECT_TRUE(TileShowsItsPhoto(c.late)) << "the tile lost its picture when it moved";
    SaveWindow(std::string("program-late-photos-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shares, ProgramWithPhotosThatAnswerLate,
    ::testing::Values(LateShare{"OnePhotoAnswersTwentySecondsLate", 200ms, 3, 20s, 5s, 0, 0s},
                      // Each photo's tile takes two reads: its first look,
                      // and one that reads it whole into memory, from
                      // which its thumbnail is made and its picture
                      // checked; a pass makes five tiles at once.
                      LateShare{"EveryReadTakesFourSeconds", 4000ms, -1, 0s, 0s, 8, 34s}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
