// What the roads of a picture read, and what the photo cache keeps as it is:
// a picture whose data fills its file (every frame of an animation) is kept
// byte for byte, one with more than a small tail after its data, or one a
// browser would show otherwise than the program (cut short, the colours of
// print), is written again; bytes that are neither a JPEG's segments nor its
// coded data are read no further than a few MiB; what a file gave is kept,
// so a second opening reads nothing of it again; and a JPEG is a file that
// begins with its start marker and another marker on every road.

#include "app/album/QXImageFile.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureFile.h"
#include "app/album/QXPictureHeader.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/slideshow/QXSlideImage.h"
#include "app/slideshow/testing/PictureRoads.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using slidetesting::kFallbackBox;
using slidetesting::PlacedBox;

constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

std::string TestJpeg(int width, int height, albumtesting::JpegForm form = albumtesting::JpegForm::Baseline) {
    return albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(width, height), width, height, form);
}

// A GIF of `frames` frames of width x height, each shown for a tenth of a
// second.
std::string AnimatedGif(std::uint32_t width, std::uint32_t height, int frames) {
    const std::string still = albumtesting::OneColourGif(width, height);
    const std::size_t header = 13 + 6; // the screen and its two-colour table
    const std::string frame = still.substr(header, still.size() - header - 1);
    const std::string control("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    std::string gif = still.substr(0, header);
    for (int i = 0; i < frames; ++i)
        gif += control + frame;
    return gif + ';';
}

// The file's bytes, or nothing when it cannot be read.
std::string Bytes(const LQXPath& path) {
    return albumtesting::ReadBytes(path.GetPath());
}

} // namespace

// Pictures that fit the tile and the screen: kept byte for byte when their
// data fills their file (a GIF's every frame up to its trailer, with a tail
// of at most the stated slack), written again otherwise; a JPEG cut short or
// in the colours of print is written again too, so a page that shows the
// cached file shows what the program shows.
TEST(QXPictureReads, ThePhotoCacheKeepsAPictureAsItIsOnlyWhenItsDataFillsItsFile) {
    QXTestFolder folder;
    const std::string animation = AnimatedGif(200, 150, 150);
    ASSERT_GT(animation.size(), CacheFileByteBound(200, 150)) << "more than a frame's pixels would hold";
    std::string cut = TestJpeg(200, 150);
    cut.resize(cut.size() * 2 / 3);
    std::vector<uchar> encoded;
    const std::vector<std::uint8_t> pixels = albumtesting::TestPictureBgr(200, 150);
    ASSERT_TRUE(
        cv::imencode(".png", cv::Mat(150, 200, CV_8UC3, const_cast<std::uint8_t*>(pixels.data())), encoded));
    const std::string png(encoded.begin(), encoded.end());
    // A comment of 65 MiB before the trailer: the animation's data fills a
    // file past the ceiling of a copy.
    std::string comment("\x21\xFE", 2);
    comment.reserve(66 * kMiB);
    const std::string block = '\xFF' + std::string(255, 'c');
    while (comment.size() < 65 * kMiB)
        comment += block;
    comment += '\0';
    const std::string longComment = animation.substr(0, animation.size() - 1) + comment + ';';
    struct Row {
        const char* what;
        const char* name;
        std::string bytes;
        bool keptAsItIs;     // in the photo cache
        bool tileKeptAsItIs; // as the tile of a local file that is no .jpg
    };
    const Row rows[] = {
        {"a 200 x 150 GIF of 150 frames", "animation.gif", animation, true, true},
        {"the same with the slack after its trailer", "slack.gif",
         animation + std::string(kQXPictureTailSlack, '\0'), true, true},
        {"the same with a byte more", "more.gif", animation + std::string(kQXPictureTailSlack + 1, '\0'),
         false, false},
        {"the same with a 65 MiB comment before its trailer", "comment.gif", longComment, false, false},
        {"a 200 x 150 PNG", "picture.png", png, true, true},
        {"the same PNG with the slack after its last chunk", "slack.png",
         png + std::string(kQXPictureTailSlack, '\0'), true, true},
        {"the same PNG with a byte more", "more.png", png + std::string(kQXPictureTailSlack + 1, '\0'), false,
         false},
        {"a 200 x 150 JPEG named .png", "photo.png", TestJpeg(200, 150), true, true},
        {"a 200 x 150 JPEG cut short, named .png", "cut.png", cut, false, false},
        {"a 200 x 150 CMYK JPEG named .png", "cmyk.png", TestJpeg(200, 150, albumtesting::JpegForm::Cmyk),
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LQXPath source = folder.Path(row.name);
        ASSERT_TRUE(albumtesting::WriteBytes(source.GetPath(), row.bytes));
        const LQXPath tile = folder.Path(std::string("tile-") + row.name);
        ASSERT_TRUE(MakeLocalThumbnail(source, tile));
        EXPECT_EQ(Bytes(tile) == row.bytes, row.tileKeptAsItIs) << "the local tile";
        for (int bound : {300, 1920}) {
            SCOPED_TRACE(bound);
            LQXPath target = folder.Path(std::string("cached-") + std::to_string(bound));
            std::wstring extension;
            ASSERT_TRUE(StorePictureFileToCache(source, target, extension, bound, ContentFitMutex()));
            const std::string cached = Bytes(target);
            EXPECT_EQ(cached == row.bytes, row.keptAsItIs);
            if (cached != row.bytes) {
                std::uint32_t width = 0, height = 0;
                EXPECT_TRUE(GetImageSize(target, width, height));
                EXPECT_EQ(cv::Size(int(width), int(height)), cv::Size(200, 150));
                EXPECT_LE(cached.size(), CacheFileByteBound(width, height));
            }
            (void)target.RemoveFile();
        }
    }
}

// A gigabyte of zeros between a JPEG's first segment and its frame: the
// decoder would pass over it a byte at a time, on every road and at every
// opening. It is read no further than the bound on stray bytes, the file
// gives no picture, and a second opening reads nothing of it.
TEST(QXPictureReads, AGapBeforeTheFrameIsReadOnlyAFewMiBAndOnlyOnce) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const std::string photo = TestJpeg(640, 480);
    const std::string head =
        photo.substr(0, 2) + albumtesting::Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const LQXPath source = folder.Path("gap.jpg");
    ASSERT_TRUE(albumtesting::WriteWithSparseGap(source.GetPath(), head, kGiB - 4 * kMiB, photo.substr(2)));

    for (const char* opening : {"first opening", "second opening"}) {
        SCOPED_TRACE(opening);
        const std::uintmax_t read =
            slidetesting::Measure([&] {
                slidetesting::RunEveryRoad(folder, screen, source,
                                           [](const slidetesting::RoadOutcome& outcome) {
                                               EXPECT_FALSE(outcome.gave) << outcome.road;
                                           });
            }).bytes;
        EXPECT_LT(read, opening[0] == 'f' ? 2 * kQXJpegStrayByteBound : kMiB);
    }
}

// A progressive JPEG cut inside a scan and padded with zeros (a download
// that stopped, its file made full length): the zeros after the scan's data
// are read no further than the bounds, and every road shows what the file
// has.
TEST(QXPictureReads, ZerosAfterACutScanAreReadOnlyAFewMiBAndThePictureIsShown) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    std::string progressive = TestJpeg(640, 480, albumtesting::JpegForm::Progressive);
    progressive.resize(progressive.size() / 2);
    const LQXPath source = folder.Path("padded.jpg");
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(source.GetPath(), progressive, 512 * kMiB));
    // Each road within the bounds of one picture of that size, however far
    // the zeros go.
    const std::uint64_t bound = kQXJpegStrayByteBound + JpegParsedByteBound(640, 480);
    slidetesting::RunEveryRoad(folder, screen, source, [bound](const slidetesting::RoadOutcome& outcome) {
        // The content check hands the browser no file cut short.
        EXPECT_EQ(outcome.gave, std::string(outcome.road) != "content check") << outcome.road;
        EXPECT_LT(outcome.cost.bytes, bound) << outcome.road;
    });
    EXPECT_EQ(CheckJpegEnd(source), QXJpegEnd::CutShort);
}

// A file whose start marker is followed by anything but another marker is
// no JPEG on any road: the tile of a .jpg does not let libjpeg skip to the
// frame while the slide refuses it.
TEST(QXPictureReads, AJpegIsAFileThatBeginsWithTwoMarkersOnEveryRoad) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const std::string photo = TestJpeg(320, 240);
    const LQXPath source = folder.Path("garbled.jpg");
    ASSERT_TRUE(albumtesting::WriteBytes(source.GetPath(),
                                         photo.substr(0, 2) + std::string(16, '\0') + photo.substr(2)));
    slidetesting::RunEveryRoad(folder, screen, source, [](const slidetesting::RoadOutcome& outcome) {
        EXPECT_FALSE(outcome.gave) << outcome.road;
    });
}

// Runs of fill bytes (0xFF), of restart markers and of empty segments, in a
// scan cut short or between two segments before the frame, are walked no
// further than a run of zeros in the same place: the walk to the end marker
// counts every byte that no segment's length passes over against its
// bounds, whatever the byte.
TEST(QXPictureReads, FillBytesRestartMarkersAndEmptySegmentsAreWalkedNoFurtherThanZeros) {
    QXTestFolder folder;
    const std::string photo = TestJpeg(320, 240);
    const std::string cut = photo.substr(0, photo.size() * 2 / 3);
    const std::string app0 =
        photo.substr(0, 2) + albumtesting::Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    constexpr std::size_t kRun = 16 * kMiB;
    const auto repeated = [](const std::string& unit) {
        std::string run;
        run.reserve(kRun);
        while (run.size() < kRun)
            run += unit;
        return run;
    };
    struct Place {
        const char* what;
        std::string before, after;
    };
    const Place places[] = {{"in a scan cut short", cut, ""}, {"before the frame", app0, photo.substr(2)}};
    struct Run {
        const char* what;
        std::string bytes;
    };
    const Run runs[] = {
        {"fill bytes", std::string(kRun, '\xFF')},
        {"restart markers", repeated(std::string("\xFF\xD0", 2))},
        {"empty segments", repeated(std::string("\xFF\xFE\x00\x02", 4))},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        // What the walk reads of each file past its header.
        const auto walked = [&](const std::string& run, QXJpegEnd& end) {
            const LQXPath source = folder.Path("run.jpg");
            EXPECT_TRUE(albumtesting::WriteBytes(source.GetPath(), place.before + run + place.after));
            QXPictureFile file;
            EXPECT_TRUE(file.Open(source));
            QXPictureHeader header;
            (void)file.ReadHeader(header); // refused when the run hides the frame
            const std::uint64_t before = file.File().BytesRead();
            end = file.FindJpegEnd();
            return file.File().BytesRead() - before;
        };
        QXJpegEnd end = QXJpegEnd::Whole;
        const std::uint64_t zeros = walked(std::string(kRun, '\0'), end);
        EXPECT_EQ(end, QXJpegEnd::CutShort) << "zeros";
        EXPECT_LT(zeros, 8 * kMiB) << "zeros";
        for (const Run& run : runs) {
            SCOPED_TRACE(run.what);
            const std::uint64_t read = walked(run.bytes, end);
            EXPECT_EQ(end, QXJpegEnd::CutShort);
            EXPECT_LE(read, zeros + 64 * 1024) << "zeros: " << zeros;
        }
    }
}
