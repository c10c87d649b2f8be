// The real program, as a new user, with one linked folder whose pictures
// are slow to decode or large to read, read off the album page itself (the
// picture each tile shows) and off the program's own counts of the bytes it
// read (/proc/<pid>/io):
// - five progressive JPEGs of 32 bare scans each, 14000 x 14000, and a
//   photo: the album's slideshow opened and taken off five times half a
//   second apart, then thirty times 0.3 s apart, every photo gets its own
//   tile, also after Home and a new opening of the album; none is taken
//   for a photo that cannot be shown because its decode was stopped;
// - ten JPEGs of about 1 GiB, sparse (the start of a photo, a gigabyte of
//   zeros, the rest of the photo), sorted before two ordinary pictures: the
//   album's tiles come within seconds, the first opening reads less than
//   1 GiB in all and a second opening less than 256 MiB, and the
//   slideshow's first slide comes within seconds.

#include "app/album/testing/QXSlowPictures.h"
#include "app/album/testing/QXThreadReads.h"
#include "framework/core/QXImageSize.h"
#include "shell/win/testing/AlbumProgram.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using albumtesting::JpegForm;
using shelltest::FlatJpeg;
using shelltest::kPhotoColours;
using shelltest::Milliseconds;
using shelltest::Near;
using shelltest::Rgb;
using shelltest::WaitFor;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The times the tiles beside the gigabyte files and the first slide may
// take. The program gives them in a second or two; reading the files again
// and again took it half a minute in its fast build and minutes in the
// sanitizer's, which runs it some three to four times slower and is given
// room for a busy machine besides.
#ifdef __SANITIZE_ADDRESS__
constexpr auto kSparseTilesBound = 30s;
constexpr auto kFirstSlideBound = 15s;
#else
constexpr auto kSparseTilesBound = 5s;
constexpr auto kFirstSlideBound = 5s;
#endif
// The time a test may take in all: ctest gives a test run alone 600 s
// (ALONE_TESTS). The tiles of the slow JPEGs take what is left: each
// decode of one wants some seconds of a processor and a gigabyte of
// memory, so they come one after another, and a busy machine gives them
// little of a processor.
constexpr auto kTestBudget = 560s;
// How long an opening is watched at most for its reads to end.
constexpr auto kReadsWatch = 90s;
// Reads are over when less than this was read in two seconds.
constexpr std::uint64_t kQuietBytes = kMiB;

// The whole seconds from now to `reserve` before `deadline`, at least 30.
std::chrono::seconds Until(Clock::time_point deadline, std::chrono::seconds reserve = 0s) {
    return std::max(std::chrono::seconds(30),
                    std::chrono::duration_cast<std::chrono::seconds>(deadline - reserve - Clock::now()));
}

std::string Bytes(std::uint64_t bytes) {
    std::ostringstream out;
    out.precision(3);
    if (bytes >= kGiB)
        out << double(bytes) / double(kGiB) << " GiB";
    else
        out << double(bytes) / double(kMiB) << " MiB";
    return out.str();
}

// What a tile of the album page shows.
enum class TileShows {
    Nothing,  // no such tile on the page, or not where it can be seen
    Empty,    // no picture yet
    Own,      // a picture in the colour of its photo
    Fallback, // the picture that stands in for a photo that cannot be shown
};

const char* Name(TileShows shows) {
    switch (shows) {
    case TileShows::Nothing:
        return "nothing";
    case TileShows::Empty:
        return "empty";
    case TileShows::Own:
        return "own";
    case TileShows::Fallback:
        return "fallback";
    }
    return "?";
}

class ProgramPictureReads : public shelltest::AlbumProgram {
protected:
    ProgramPictureReads() : AlbumProgram("glimmerbox-reads", "program-picture-reads-failure") {}

    void SetUp() override {
        AlbumProgram::SetUp();
        fs::create_directories(Pictures());
        // The colours at the middle of the fallback picture, which a tile or
        // a slide that shows it has at its middle however it is scaled.
        const fs::path icon =
            fs::path(GLIMMERBOX_SOURCE_DIR) / "resources/themes/default/Glimmerbox/Application48.png";
        const cv::Mat picture = cv::imread(icon.string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty()) << icon;
        const int middleX = picture.cols / 2, middleY = picture.rows / 2;
        for (int y = middleY - 3; y <= middleY + 3; ++y)
            for (int x = middleX - 3; x <= middleX + 3; ++x) {
                const cv::Vec3b pixel = picture.at<cv::Vec3b>(y, x);
                m_fallbackColours.push_back({pixel[2], pixel[1], pixel[0]});
            }
    }
    fs::path Pictures() const { return m_root.Path() / "pictures"; }

    // Sets a file's time: all of an album's files on one day, so they fall
    // into one group of the page, in the order of `minute`.
    static bool SetTime(const fs::path& file, int minute) {
        // 2020-06-15 10:00 UTC, whatever the day the test runs.
        const timespec when{1592215200 + 60 * minute, 0};
        const timespec times[2] = {when, when};
        return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    }

    // Links the folder (and `other`, when given, after it: its account is
    // m_otherAccount), starts the program, and waits for its home page and
    // for it to be idle there.
    void StartAtHome(const fs::path& other = {}) {
        m_account = LinkFolder(Pictures());
        ASSERT_FALSE(m_account.empty());
        if (!other.empty()) {
            m_otherAccount = LinkFolder(other);
            ASSERT_FALSE(m_otherAccount.empty());
        }
        ASSERT_NO_FATAL_FAILURE(AlbumProgram::StartAtHome({1600, 1200, false}));
        WaitUntilIdle();
    }

    // Waits until the program has done what it was doing (what it wants of
    // the processors is under a quarter of a core), for at most half a
    // minute: the test times nothing of what came before.
    void WaitUntilIdle() {
        double cores = 0;
        if (!WaitFor(
                [&] {
                    cores = shelltest::SampleCpu(Pid(), 1000ms).ran;
                    return cores < 0.25;
                },
                30s))
            RecordProperty("busy_cores", std::to_string(cores));
    }

    // Opens an account's album (the folder's when none is named) as its
    // tile on the home page does.
    void OpenAlbumOf(const std::string& account) {
        m_boxes.clear();
        AlbumProgram::OpenAlbum(account);
    }
    void OpenAlbum() { OpenAlbumOf(m_account); }

    // The bytes the program has read so far (all its threads, files,
    // pipes and sockets alike; its web processes are processes of their
    // own).
    std::uint64_t BytesRead() const {
        return albumtesting::IoCount("/proc/" + std::to_string(Pid()) + "/io", "rchar:");
    }

    bool IsFallback(const Rgb& pixel) const {
        for (const Rgb& colour : m_fallbackColours)
            if (Near(pixel, colour, 20))
                return true;
        return false;
    }

    // What the page shows in the tiles 0 to `own.size()` - 1, read off the
    // screen at the middle of each: the picture of its photo when it has
    // the colour own[i], the fallback picture when it has one of that
    // picture's colours there.
    std::vector<TileShows> TilesOnPage(const std::vector<Rgb>& own, std::vector<Rgb>* seen = nullptr) {
        std::vector<TileShows> shows(own.size(), TileShows::Nothing);
        if (seen)
            seen->assign(own.size(), Rgb{});
        const Window window = m_x->MainWindow();
        XWindowAttributes place;
        if (!window || !XGetWindowAttributes(m_x->Connection(), window, &place))
            return shows;
        // Where the tiles lie is asked of the page (each a script run in its
        // web process) while one is missing and every two seconds, not at
        // every look.
        const auto now = Clock::now();
        if (m_boxes.size() != own.size() || now - m_boxesAsked >= 2s ||
            std::any_of(m_boxes.begin(), m_boxes.end(), [](const cv::Rect& box) { return box.empty(); })) {
            m_boxes.assign(own.size(), cv::Rect());
            m_boxesAsked = now;
            for (std::size_t i = 0; i < own.size(); ++i) {
                int x = 0, y = 0, width = 0, height = 0;
                if (std::sscanf(Ask("box tile-" + std::to_string(i)).c_str(), "box %d %d %d %d", &x, &y,
                                &width, &height) == 4 &&
                    width > 8 && height > 8)
                    m_boxes[i] = cv::Rect(x - place.x, y - place.y, width, height);
            }
        }
        for (std::size_t i = 0; i < own.size(); ++i) {
            const cv::Rect& box = m_boxes[i];
            if (box.empty())
                continue;
            const cv::Rect tile = box & cv::Rect(0, 0, place.width, place.height);
            m_tileArea = m_tileArea.empty() ? tile : (m_tileArea | tile);
            // The middle of the tile's picture frame: a square as wide as
            // the tile at its top (a caption may lie below).
            const int middleX = box.x + box.width / 2;
            const int middleY = box.y + std::min(box.width, box.height) / 2;
            if (middleX < 0 || middleY < 0 || middleX >= place.width || middleY >= place.height)
                continue;
            const Rgb colour = m_x->Pixel(window, middleX, middleY);
            if (seen)
                (*seen)[i] = colour;
            shows[i] = Near(colour, own[i], 28) ? TileShows::Own
                       : IsFallback(colour)     ? TileShows::Fallback
                                                : TileShows::Empty;
        }
        return shows;
    }

    // Waits until every tile is `settled` and has shown the same for two
    // seconds (a page that comes back may show for a moment what it showed
    // before), looking once a second; false after `limit`. `shows` and
    // `seen` are the last read.
    bool WaitForSteadyTiles(const std::vector<Rgb>& own,
                            const std::function<bool(std::size_t, TileShows)>& settled,
                            std::chrono::seconds limit, std::vector<TileShows>& shows,
                            std::vector<Rgb>& seen) {
        std::vector<TileShows> steady;
        Clock::time_point since;
        return WaitFor(
            [&] {
                shows = TilesOnPage(own, &seen);
                for (std::size_t i = 0; i < own.size(); ++i)
                    if (!settled(i, shows[i])) {
                        steady.clear();
                        std::this_thread::sleep_for(900ms);
                        return false;
                    }
                if (shows != steady) {
                    steady = shows;
                    since = Clock::now();
                }
                if (Clock::now() - since >= 2s)
                    return true;
                std::this_thread::sleep_for(900ms);
                return false;
            },
            limit);
    }

    // What the screen shows where the album's tiles were (seen by
    // TilesOnPage), or empty.
    cv::Mat TileArea() const {
        const Window window = m_x->MainWindow();
        const cv::Mat screen = window ? m_x->Grab(window) : cv::Mat();
        if (screen.empty() || m_tileArea.empty() ||
            (m_tileArea & cv::Rect(0, 0, screen.cols, screen.rows)) != m_tileArea)
            return {};
        return screen(m_tileArea).clone();
    }
    // Goes to the home page from the album, and waits until the screen
    // no longer shows the album's tiles: a page opened next is then seen
    // as it is painted, not in what the screen kept of the last.
    void LeaveForHome() {
        const cv::Mat album = TileArea();
        ASSERT_NO_FATAL_FAILURE(GoHome());
        double change = 0;
        ASSERT_TRUE(album.empty() || WaitFor(
                                         [&] {
                                             const cv::Mat now = TileArea();
                                             if (now.empty() || now.size() != album.size())
                                                 return false;
                                             cv::Mat difference;
                                             cv::absdiff(now, album, difference);
                                             const cv::Scalar mean = cv::mean(difference);
                                             change = mean[0] + mean[1] + mean[2];
                                             return change > 12;
                                         },
                                         60s))
            << "the screen still shows the album's tiles at home (change " << change << ")";
    }

    static std::string Describe(const std::vector<TileShows>& shows, const std::vector<Rgb>& seen) {
        std::ostringstream out;
        for (std::size_t i = 0; i < shows.size(); ++i) {
            out << (i ? ", " : "") << i << " " << Name(shows[i]);
            if (i < seen.size())
                out << " (" << seen[i].red << " " << seen[i].green << " " << seen[i].blue << ")";
        }
        return out.str();
    }

    // Which photo's colour, or the fallback picture, the middle of the
    // window shows: true for either.
    bool SlideShown(const std::vector<Rgb>& photos, Rgb& pixel) const {
        const std::optional<Rgb> middle = MiddleOfWindow();
        if (!middle)
            return false;
        pixel = *middle;
        for (const Rgb& photo : photos)
            if (Near(pixel, photo, 24))
                return true;
        return IsFallback(pixel);
    }

    // What an opening of the album did: when every tile showed a picture
    // (`settled` tells whether a tile counts), and what the program read
    // from just before the opening until its reads stopped (less than
    // kQuietBytes in two seconds, once every tile is there) or kReadsWatch
    // passed.
    struct Opening {
        std::optional<Clock::duration> tiles;
        std::uint64_t read = 0;
        bool quiet = false;
        Clock::duration watched{};
        std::vector<TileShows> shows;
        std::vector<Rgb> seen;
    };
    Opening OpenAndWatch(const std::vector<Rgb>& own,
                         const std::function<bool(std::size_t, TileShows)>& settled, Clock::duration watch) {
        Opening opening;
        const std::uint64_t before = BytesRead();
        const auto start = Clock::now();
        OpenAlbum();
        std::deque<std::pair<Clock::time_point, std::uint64_t>> reads;
        while (true) {
            const auto now = Clock::now();
            if (!opening.tiles) {
                opening.shows = TilesOnPage(own, &opening.seen);
                bool all = true;
                for (std::size_t i = 0; i < own.size(); ++i)
                    all = all && settled(i, opening.shows[i]);
                if (all)
                    opening.tiles = Clock::now() - start;
            }
            const std::uint64_t read = BytesRead();
            reads.emplace_back(now, read);
            while (reads.size() > 1 && now - reads[1].first >= 2s)
                reads.pop_front();
            opening.read = read - before;
            opening.watched = now - start;
            if (opening.tiles && now - reads.front().first >= 2s &&
                read - reads.front().second < kQuietBytes) {
                opening.quiet = true;
                break;
            }
            if (now - start > watch)
                break;
            std::this_thread::sleep_for(250ms);
        }
        return opening;
    }

    std::string m_account, m_otherAccount;
    std::vector<Rgb> m_fallbackColours;
    // Where the tiles were seen, in the main window: all of them, and each
    // of the page shown, as last asked.
    cv::Rect m_tileArea;
    std::vector<cv::Rect> m_boxes;
    Clock::time_point m_boxesAsked;
};

// Five JPEGs slow to decode and a photo. Each trip to the slideshow leaves
// the album page, which stops the decodes of its tiles, and comes back to
// it before a stopped decode has unwound: a decode stopped so says nothing
// of its photo, which gets its own tile in the end like every other.
TEST_F(ProgramPictureReads, ATileWhoseDecodeWasStoppedByTripsToTheSlideshowStillComes) {
    const auto deadline = Clock::now() + kTestBudget;
    // Progressive, 14000 x 14000, 32 bare scans (as many as the program
    // decodes): a few hundred bytes a file, seconds of a processor to
    // decode.
    const std::string slow = albumtesting::ProgressiveBareScans(14000, 14000, 32);
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.push_back("slow" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(albumtesting::WriteBytes(Pictures() / names.back(), slow));
        ASSERT_TRUE(SetTime(Pictures() / names.back(), i));
    }
    const Rgb& photoColour = kPhotoColours[4];
    names.push_back("zphoto.jpg");
    ASSERT_TRUE(albumtesting::WriteBytes(Pictures() / names.back(), FlatJpeg(photoColour)));
    ASSERT_TRUE(SetTime(Pictures() / names.back(), 5));
    // A scan of no coded data leaves every block at the middle grey.
    const Rgb grey{128, 128, 128};
    const std::vector<Rgb> own = {grey, grey, grey, grey, grey, photoColour};

    ASSERT_NO_FATAL_FAILURE(StartAtHome());
    ASSERT_NO_FATAL_FAILURE(OpenAlbum());
    // The tiles' decodes start.
    std::this_thread::sleep_for(1s);

    const std::string slideshow = "run StartPhotoSlideshow(Folder|" + m_account + "|)";
    int trips = 0;
    const auto trip = [&](std::chrono::milliseconds apart) {
        EXPECT_EQ(Ask(slideshow), "ok 1");
        std::this_thread::sleep_for(apart);
        EXPECT_EQ(Ask("run PreviousView"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|", 60s)) << "after trip " << trips << ": " << m_view;
        ++trips;
        std::this_thread::sleep_for(apart);
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(trip(500ms));
    for (int i = 0; i < 30; ++i)
        ASSERT_NO_FATAL_FAILURE(trip(300ms));

    // Every tile shows a picture, steadily: its own, or the fallback
    // picture, which a photo the program took for one that cannot be shown
    // keeps.
    const auto settled = [](std::size_t, TileShows shows) {
        return shows == TileShows::Own || shows == TileShows::Fallback;
    };
    std::vector<TileShows> shows;
    std::vector<Rgb> seen;
    // Every tile shows its photo's own picture, and every photo has its
    // tile file.
    const auto ownTiles = [&](const char* when) {
        std::string notOwn, noFile;
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (shows[i] != TileShows::Own)
                notOwn += " " + names[i];
            if (TileFileOf(m_account, names[i]).empty())
                noFile += " " + names[i];
        }
        EXPECT_EQ(notOwn, "") << "tiles not their photo's own " << when << ": " << Describe(shows, seen);
        EXPECT_EQ(noFile, "") << "photos without a tile file " << when;
    };
    const auto afterTrips = Clock::now();
    // (A new opening of the album, its tiles made, takes seconds.)
    EXPECT_TRUE(WaitForSteadyTiles(own, settled, Until(deadline, 90s), shows, seen))
        << "after " << trips << " trips and " << Milliseconds(Clock::now() - afterTrips)
        << " ms the tiles show " << Describe(shows, seen);
    RecordProperty("tiles_after_trips_ms", std::to_string(Milliseconds(Clock::now() - afterTrips)));
    ownTiles("after the trips");

    // Home, and the album again: each photo has its own tile.
    ASSERT_NO_FATAL_FAILURE(LeaveForHome());
    ASSERT_NO_FATAL_FAILURE(OpenAlbum());
    const auto opened = Clock::now();
    EXPECT_TRUE(WaitForSteadyTiles(own, settled, Until(deadline), shows, seen))
        << Milliseconds(Clock::now() - opened) << " ms after the new opening the tiles show "
        << Describe(shows, seen);
    RecordProperty("tiles_after_new_opening_ms", std::to_string(Milliseconds(Clock::now() - opened)));
    ownTiles("after Home and a new opening");
}

// Ten JPEGs of about 1 GiB each (within the program's bound on a picture
// file), sparse: the start of a photo and its first segment, then zeros
// that take no disk, then the rest of the photo. They sort before two
// ordinary photos. Opened (after another album, so that the album page
// itself is loaded once), the album shows every tile within seconds and
// reads far less than one of those files; opened again, it reads little;
// its slideshow shows its first slide within seconds.
TEST_F(ProgramPictureReads, GigabyteJpegsOfZerosAreNotReadAgainAndAgainBeforeTheTiles) {
    const Rgb& sparseColour = kPhotoColours[4];
    const std::string photo = FlatJpeg(sparseColour);
    ASSERT_EQ(photo.substr(0, 2), std::string("\xFF\xD8", 2));
    ASSERT_EQ(std::uint8_t(photo[2]), 0xFF);
    const std::size_t segment = 4 + ((std::size_t(std::uint8_t(photo[4])) << 8) | std::uint8_t(photo[5]));
    ASSERT_LT(segment, photo.size());
    const std::string head = photo.substr(0, segment), tail = photo.substr(segment);
    // Just within the bound of a picture file the program reads.
    const std::uint64_t total = kQXMaxPictureFileBytes - 4096;
    for (int i = 0; i < 10; ++i) {
        const fs::path file = Pictures() / ("a-sparse" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(albumtesting::WriteWithSparseGap(file, head, total - head.size() - tail.size(), tail));
        ASSERT_EQ(fs::file_size(file), total);
        ASSERT_TRUE(SetTime(file, i));
    }
    // Two photos, a baseline and a progressive JPEG, read as every photo is.
    ASSERT_TRUE(albumtesting::WriteBytes(Pictures() / "b-photo.jpg", FlatJpeg(kPhotoColours[0])));
    ASSERT_TRUE(SetTime(Pictures() / "b-photo.jpg", 10));
    ASSERT_TRUE(albumtesting::WriteBytes(Pictures() / "c-photo.jpg",
                                         FlatJpeg(kPhotoColours[1], JpegForm::Progressive)));
    ASSERT_TRUE(SetTime(Pictures() / "c-photo.jpg", 11));
    std::vector<Rgb> own(10, sparseColour);
    own.push_back(kPhotoColours[0]);
    own.push_back(kPhotoColours[1]);

    // Another folder, of one photo.
    const fs::path warm = m_root.Path() / "warm";
    fs::create_directories(warm);
    ASSERT_TRUE(albumtesting::WriteBytes(warm / "photo.jpg", FlatJpeg(kPhotoColours[2])));
    ASSERT_NO_FATAL_FAILURE(StartAtHome(warm));

    // The other folder's album is opened and left first: the first album
    // page the web process loads (its template, scripts and styles) takes
    // seconds of a busy machine that are no cost of the pictures.
    ASSERT_NO_FATAL_FAILURE(OpenAlbumOf(m_otherAccount));
    std::vector<TileShows> warmShows;
    std::vector<Rgb> warmSeen;
    ASSERT_TRUE(WaitFor(
        [&] {
            warmShows = TilesOnPage({kPhotoColours[2]}, &warmSeen);
            return warmShows[0] == TileShows::Own;
        },
        180s))
        << "the other album's tile: " << Describe(warmShows, warmSeen);
    ASSERT_NO_FATAL_FAILURE(LeaveForHome());
    WaitUntilIdle();

    // A sparse JPEG's tile is its picture or the fallback picture; an
    // ordinary picture's tile is its own.
    const auto settled = [](std::size_t index, TileShows shows) {
        return shows == TileShows::Own || (index < 10 && shows == TileShows::Fallback);
    };
    // The first opening reads far less than one of those files; the second
    // reads little, the files' outcomes known. Between them the program
    // goes home.
    struct OpeningCase {
        const char* name;
        std::uint64_t readBound;
    };
    const OpeningCase openings[] = {{"first", kGiB}, {"second", 256 * kMiB}};
    for (const OpeningCase& opening : openings) {
        SCOPED_TRACE(std::string("the ") + opening.name + " opening");
        if (&opening != &openings[0]) {
            ASSERT_NO_FATAL_FAILURE(LeaveForHome());
        }
        const Opening seen = OpenAndWatch(own, settled, kReadsWatch);
        EXPECT_TRUE(seen.tiles && *seen.tiles < kSparseTilesBound)
            << "the tiles "
            << (seen.tiles ? "after " + std::to_string(Milliseconds(*seen.tiles)) + " ms"
                           : "not there after " + std::to_string(Milliseconds(seen.watched)) + " ms")
            << ": " << Describe(seen.shows, seen.seen);
        EXPECT_LT(seen.read, opening.readBound)
            << "read " << Bytes(seen.read) << " in " << Milliseconds(seen.watched) << " ms"
            << (seen.quiet ? "" : ", and was still reading");
        // What each opening did, for a person to compare runs and builds by.
        const std::string name = opening.name;
        RecordProperty(name + "_tiles_ms", seen.tiles ? std::to_string(Milliseconds(*seen.tiles)) : "none");
        RecordProperty(name + "_tiles", Describe(seen.shows, seen.seen));
        RecordProperty(name + "_read", Bytes(seen.read));
    }

    // The slideshow from the album: its first slide (a sparse JPEG's
    // picture, or the fallback picture) within seconds.
    const auto asked = Clock::now();
    EXPECT_EQ(Ask("run StartPhotoSlideshow(Folder|" + m_account + "|)"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
    Rgb pixel;
    const bool shown = WaitFor([&] { return SlideShown(own, pixel); }, 60s);
    const auto slide = Clock::now() - asked;
    RecordProperty("first_slide_ms", std::to_string(Milliseconds(slide)));
    EXPECT_TRUE(shown && slide < kFirstSlideBound)
        << "the first slide " << (shown ? "after " : "not there after ") << Milliseconds(slide)
        << " ms; the middle of the window shows " << pixel.red << " " << pixel.green << " " << pixel.blue;
}

} // namespace
