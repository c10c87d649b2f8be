// Pictures bounded in bytes and in time, not only in pixels, through every
// road a picture is read on: the thumbnail of a local file (named .jpg or
// not), the content check, the web cache (thumbnail and picture), the slide
// of a picture and the slide made from a thumbnail. A file past the byte
// bound is refused at once; one within it that holds more than its picture
// is written again rather than copied; a JPEG of more scans than a photo has
// is refused; a decode stopped by its work's scope gives up; and the colours
// of print come out as other readers show them.

#include "app/album/QXImageFile.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureHeader.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/album/testing/QXThreadTime.h"
#include "app/slideshow/QXSlideImage.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;
using slidetesting::kFallbackBox;
using slidetesting::PlacedBox;

constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;
constexpr std::uintmax_t kTiB = std::uintmax_t{1} << 40;

// The bytes this thread has read from files (and pipes) so far.
std::uintmax_t ThreadBytesRead() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/thread-self/io";
    return 0;
}

// What one road costs this thread: processor time and bytes read.
struct RoadCost {
    double seconds = 0;
    std::uintmax_t bytes = 0;
};

RoadCost Measure(const std::function<void()>& road) {
    const double start = albumtesting::ThreadSeconds();
    const std::uintmax_t read = ThreadBytesRead();
    road();
    return {albumtesting::ThreadSeconds() - start, ThreadBytesRead() - read};
}

cv::Size SizeOf(const LQXPath& path) {
    std::uint32_t width = 0, height = 0;
    return GetImageSize(path, width, height) ? cv::Size(int(width), int(height)) : cv::Size();
}

std::uintmax_t FileBytes(const LQXPath& path) {
    std::error_code error;
    return std::filesystem::file_size(path.GetPath(), error);
}

std::string TestJpeg(int width, int height, albumtesting::JpegForm form = albumtesting::JpegForm::Baseline) {
    return albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(width, height), width, height, form);
}

// The roads of one picture file, each checked by `check` with the road's
// name and whether it gave a picture (the slide: a picture that is not the
// fallback one).
void RunEveryRoad(QXTestFolder& folder, const QXSlideScreen& screen, const LQXPath& source,
                  const std::function<void(const char*, bool, const LQXPath*)>& check) {
    const LQXPath* none = nullptr;
    std::wstring name;
    ASSERT_TRUE(source.GetFileName(name));
    const LQXPath tile = folder.Path("tile-" + std::filesystem::path(name).string());
    const bool made = MakeLocalThumbnail(source, tile);
    check("local tile", made, made ? &tile : none);
    (void)tile.RemoveFile();
    std::uint32_t width = 0, height = 0;
    const bool probed = ProbeDecodablePictureFile(source, width, height);
    check("content check", probed && CheckJpegEnd(source) == QXJpegEnd::Whole, none);
    for (int bound : {300, 1920}) {
        LQXPath target = folder.Path("cached");
        std::wstring extension;
        const bool stored = StorePictureFileToCache(source, target, extension, bound, ContentFitMutex());
        check(bound == 300 ? "web cache thumbnail" : "web cache picture", stored, stored ? &target : none);
        if (stored)
            (void)target.RemoveFile();
    }
    std::shared_ptr<LQXCVImage> image;
    const bool prepared = slidetesting::PrepareSlideOfFile(source, screen, image);
    check("slide", prepared && image && PlacedBox(image->m_image) != kFallbackBox, none);
    QXSlideImageFiles fromThumbnail;
    fromThumbnail.thumbnailPath = source.GetPath().wstring();
    image.reset();
    check("slide from a thumbnail", PrepareSlideImage(fromThumbnail, nullptr, 1920, 1080, screen, image),
          none);
}

} // namespace

TEST(QXPictureBounds, PicturesSmallInPixelsAndLargeInBytesCostLittleOnEveryRoad) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const std::string gif = albumtesting::OneColourGif(4, 4);
    const std::string small = TestJpeg(32, 32);
    std::string cut = TestJpeg(640, 480);
    cut.resize(cut.size() - 300); // its last rows and its end marker
    const std::string whole = TestJpeg(640, 480);

    struct Row {
        const char* what;
        const char* name;
        std::function<bool(const std::filesystem::path&)> write;
        cv::Size shown; // empty: refused, the fallback picture instead
    };
    const auto withTail = [](const std::string& bytes, std::uintmax_t total) {
        return [bytes, total](const std::filesystem::path& path) {
            return albumtesting::WriteWithSparseTail(path, bytes, total);
        };
    };
    const Row rows[] = {
        {"a 4 x 4 GIF with a 2 GiB tail", "tail.gif", withTail(gif, 2 * kGiB), {}},
        {"a 32 x 32 JPEG named .png with a 2 GiB tail", "tail-jpeg.png", withTail(small, 2 * kGiB), {}},
        {"a 32 x 32 JPEG with a 2 GiB tail", "tail.jpg", withTail(small, 2 * kGiB), {}},
        {"a cut 640 x 480 JPEG with a 1 TiB tail", "cut.jpg", withTail(cut, kTiB), {}},
        {"a JPEG with a 2 GiB gap before its frame header",
         "gap.jpg",
         [&](const std::filesystem::path& path) {
             return albumtesting::WriteWithSparseGap(path, whole.substr(0, 2), 2 * kGiB, whole.substr(2));
         },
         {}},
        // Within the byte bound: shown, but never copied with its tail.
        {"a 4 x 4 GIF with a 64 MiB tail", "small-tail.gif", withTail(gif, 64 * kMiB), {4, 4}},
        {"a 32 x 32 JPEG named .png with a 64 MiB tail",
         "small-tail-jpeg.png",
         withTail(small, 64 * kMiB),
         {32, 32}},
        {"a 32 x 32 JPEG with a 64 MiB tail", "small-tail.jpg", withTail(small, 64 * kMiB), {32, 32}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LQXPath source = folder.Path(row.name);
        ASSERT_TRUE(row.write(source.GetPath()));
        const RoadCost all = Measure([&] {
            RunEveryRoad(folder, screen, source, [&](const char* road, bool gave, const LQXPath* file) {
                SCOPED_TRACE(road);
                EXPECT_EQ(gave, !row.shown.empty());
                if (!file)
                    return;
                const cv::Size size = SizeOf(*file);
                EXPECT_EQ(size, row.shown);
                EXPECT_LE(FileBytes(*file),
                          CacheFileByteBound(std::uint32_t(size.width), std::uint32_t(size.height)));
            });
        });
        // Every road of the row together: a refused file is refused from
        // its size, a shown one read up to its picture.
        EXPECT_LT(all.seconds, 1.0);
        EXPECT_LT(all.bytes, 16 * kMiB);
        (void)source.RemoveFile();
    }
    // Nothing of any road stays behind in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        EXPECT_EQ(entry.path().filename(), "fallback.png") << entry.path();
}

// Progressive JPEGs of bare scans (a start-of-scan header and no coded
// data, each costing a walk over every block of the picture) are refused
// past the scan bound within a second on every road, beside a real
// progressive photo of ten scans, which comes out.
TEST(QXPictureBounds, JpegsOfMoreScansThanAPhotoHasAreRefusedWithinASecond) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    struct Row {
        const char* what;
        std::string bytes;
        bool shown;
    };
    const Row rows[] = {
        {"2000 x 2000 of 100 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 100), false},
        {"2000 x 2000 of 1,000 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 1000), false},
        {"2000 x 2000 of 3,000 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 3000), false},
        {"a progressive photo of ten scans", TestJpeg(2000, 1500, albumtesting::JpegForm::Progressive), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LQXPath source = folder.Write("scans.jpg", row.bytes);
        RunEveryRoad(folder, screen, source, [&](const char* road, bool gave, const LQXPath*) {
            SCOPED_TRACE(road);
            if (std::string(road) != "content check") { // its header and end are whole either way
                EXPECT_EQ(gave, row.shown);
            }
        });
        (void)source.RemoveFile();
    }
    // Each road of the refused files in its own second.
    const LQXPath slow = folder.Write("slow.jpg", albumtesting::ProgressiveBareScans(2000, 2000, 3000));
    for (const char* road : {"tile", "slide"}) {
        SCOPED_TRACE(road);
        const RoadCost cost = Measure([&] {
            if (std::string(road) == "tile") {
                EXPECT_FALSE(MakeLocalThumbnail(slow, folder.Path("slow-tile.jpg")));
            } else {
                std::shared_ptr<LQXCVImage> image;
                ASSERT_TRUE(slidetesting::PrepareSlideOfFile(slow, screen, image));
                EXPECT_EQ(PlacedBox(image->m_image), kFallbackBox);
            }
        });
        EXPECT_LT(cost.seconds, 1.0);
    }
}

// A decode within every bound but slow, stopped by the scope of its work a
// moment after it began, gives up at once on the tile road and the slide
// road.
TEST(QXPictureBounds, ADecodeStoppedByItsScopeGivesUpWithinASecond) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    // Thirty scans, within the bound: a tenth of a second or more.
    const LQXPath source = folder.Write("slow.jpg", albumtesting::ProgressiveBareScans(6000, 6000, 30));
    for (const char* road : {"tile", "slide"}) {
        SCOPED_TRACE(road);
        const auto start = std::chrono::steady_clock::now();
        const QXAbortScope stopped([start] { return std::chrono::steady_clock::now() - start > 20ms; });
        const RoadCost cost = Measure([&] {
            if (std::string(road) == "tile") {
                EXPECT_FALSE(MakeLocalThumbnail(source, folder.Path("slow-tile.jpg")));
            } else {
                std::shared_ptr<LQXCVImage> image;
                EXPECT_FALSE(LoadImageFileAtSize(source, {}, image, true));
            }
        });
        EXPECT_LT(cost.seconds, 1.0);
    }
}

// CMYK and YCCK JPEGs (Adobe's inverted form, as print tools write them)
// give a tile, a slide and a cache picture in the colours OpenCV reads from
// them.
TEST(QXPictureBounds, PrintColourJpegsComeOutInTheirColoursOnEveryRoad) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    // The colour at the middle of each quarter of a picture of blue-green-red
    // (or blue-green-red-alpha) pixels.
    const auto quarters = [](const cv::Mat& picture) {
        std::vector<cv::Vec3b> colours;
        for (int q = 0; q < 4; ++q) {
            const cv::Point at((q % 2) * picture.cols / 2 + picture.cols / 4,
                               (q / 2) * picture.rows / 2 + picture.rows / 4);
            if (picture.channels() == 4) {
                const cv::Vec4b pixel = picture.at<cv::Vec4b>(at);
                colours.push_back({pixel[2], pixel[1], pixel[0]}); // red-green-blue-alpha
            } else {
                colours.push_back(picture.at<cv::Vec3b>(at));
            }
        }
        return colours;
    };
    const auto expectNear = [](const std::vector<cv::Vec3b>& got, const std::vector<cv::Vec3b>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t q = 0; q < got.size(); ++q)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[q][c], want[q][c], 8) << "quarter " << q << " channel " << c;
    };
    for (const auto form : {albumtesting::JpegForm::Cmyk, albumtesting::JpegForm::Ycck}) {
        SCOPED_TRACE(form == albumtesting::JpegForm::Cmyk ? "CMYK" : "YCCK");
        const LQXPath source = folder.Write("print.jpg", TestJpeg(640, 480, form));
        const cv::Mat reference = cv::imread(source.GetPath().native(), cv::IMREAD_COLOR);
        ASSERT_FALSE(reference.empty());
        const std::vector<cv::Vec3b> want = quarters(reference);

        const LQXPath tile = folder.Path("tile.jpg");
        ASSERT_TRUE(MakeLocalThumbnail(source, tile));
        const cv::Mat tilePicture = cv::imread(tile.GetPath().native(), cv::IMREAD_COLOR);
        EXPECT_EQ(tilePicture.size(), cv::Size(299, 224)); // the JPEG tile's own rounding
        expectNear(quarters(tilePicture), want);
        (void)tile.RemoveFile();

        LQXPath cached = folder.Path("cached");
        std::wstring extension;
        ASSERT_TRUE(StorePictureFileToCache(source, cached, extension, 300, ContentFitMutex()));
        const cv::Mat cachedPicture = cv::imread(cached.GetPath().native(), cv::IMREAD_COLOR);
        EXPECT_EQ(cachedPicture.size(), cv::Size(300, 225));
        expectNear(quarters(cachedPicture), want);
        (void)cached.RemoveFile();

        std::shared_ptr<LQXCVImage> slide;
        ASSERT_TRUE(slidetesting::PrepareSlideOfFile(source, screen, slide));
        const cv::Rect box = PlacedBox(slide->m_image);
        ASSERT_EQ(box.size(), cv::Size(640, 480));
        expectNear(quarters(slide->m_image(box)), want);
    }
}

// A JPEG cut short still shows what it has on every road, and libjpeg's
// warning about it ("Premature end of JPEG file") never reaches standard
// error, where only what the program means to say belongs.
TEST(QXPictureBounds, ACutJpegShowsWhatItHasAndSaysNothingOnStandardError) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    std::string cut = TestJpeg(640, 480);
    cut.resize(cut.size() - 300);
    const LQXPath source = folder.Write("cut.jpg", cut);
    const std::string said = folder.Root() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int into = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(into, 0);
    ASSERT_GE(dup2(into, STDERR_FILENO), 0);
    close(into);
    RunEveryRoad(folder, screen, source, [](const char* road, bool gave, const LQXPath*) {
        SCOPED_TRACE(road);
        if (std::string(road) != "content check") { // a cut file is kept from the browser
            EXPECT_TRUE(gave);
        }
    });
    std::fflush(stderr);
    ASSERT_GE(dup2(saved, STDERR_FILENO), 0);
    close(saved);
    EXPECT_EQ(albumtesting::ReadBytes(said), "");
}
