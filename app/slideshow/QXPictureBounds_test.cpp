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
#include "app/slideshow/testing/PictureRoads.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using slidetesting::kFallbackBox;
using slidetesting::Measure;
using slidetesting::PlacedBox;
using slidetesting::RoadCost;
using slidetesting::RoadOutcome;
using slidetesting::RunEveryRoad;

constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;
constexpr std::uintmax_t kTiB = std::uintmax_t{1} << 40;

cv::Size SizeOf(const LQXPath& path) {
    std::uint32_t width = 0, height = 0;
    return GetImageSize(path, width, height) ? cv::Size(int(width), int(height)) : cv::Size();
}

std::uintmax_t FileBytes(const LQXPath& path) {
    std::error_code error;
    return std::filesystem::file_size(path.GetPath(), error);
}

// Caps the size of every file the process writes while it lives: a write
// past it fails (EFBIG; SIGXFSZ, which would end the process, is ignored
// meanwhile). Both are put back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_limited = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &m_savedAction), 0);
        rlimit limit = m_saved;
        limit.rlim_cur = std::min(bytes, m_saved.rlim_max);
        m_limited = m_limited && setrlimit(RLIMIT_FSIZE, &limit) == 0;
        EXPECT_TRUE(m_limited) << "no file size limit";
    }
    ~FileSizeLimit() {
        if (m_limited) {
            EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &m_saved), 0);
        }
        EXPECT_EQ(sigaction(SIGXFSZ, &m_savedAction, nullptr), 0);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    struct sigaction m_savedAction {};
    bool m_limited = false;
};

std::string TestJpeg(int width, int height, albumtesting::JpegForm form = albumtesting::JpegForm::Baseline) {
    return albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(width, height), width, height, form);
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
        RoadCost all;
        {
            // A road that copied such a file whole would write up to 1 TiB:
            // its writes end at the limit instead, and the bounds below fail.
            const FileSizeLimit limit(32 * kMiB);
            RunEveryRoad(folder, screen, source, [&](const RoadOutcome& outcome) {
                SCOPED_TRACE(outcome.road);
                all.seconds += outcome.cost.seconds;
                all.bytes += outcome.cost.bytes;
                all.written += outcome.cost.written;
                EXPECT_EQ(outcome.gave, !row.shown.empty());
                if (!outcome.made)
                    return;
                const cv::Size size = SizeOf(*outcome.made);
                EXPECT_EQ(size, row.shown);
                EXPECT_LE(FileBytes(*outcome.made),
                          CacheFileByteBound(std::uint32_t(size.width), std::uint32_t(size.height)));
            });
        }
        // Every road of the row together: a refused file is refused from
        // its size, a shown one read up to its picture, and what they write
        // is the size of small pictures.
        EXPECT_LT(all.seconds, 1.0);
        EXPECT_LT(all.bytes, 16 * kMiB);
        EXPECT_LT(all.written, 4 * kMiB);
        (void)source.RemoveFile();
    }
    // Nothing of any road stays behind in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        EXPECT_EQ(entry.path().filename(), "fallback.png") << entry.path();
}

// Progressive JPEGs of bare scans (a start-of-scan header and no coded
// data, each costing a walk over every block of the picture) are refused
// past the scan bound within a second on every road, beside a real
// progressive photo of ten scans and a file of as many bare scans as the
// bound allows, which come out.
TEST(QXPictureBounds, JpegsOfMoreScansThanAPhotoHasAreRefusedWithinASecond) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    struct Row {
        const char* what;
        std::string bytes;
        bool shown;
    };
    // 2000 x 2000: larger than the web cache's pictures, so every road
    // decodes them (a picture that fits is copied as it is).
    const Row rows[] = {
        {"2000 x 2000 of 32 bare scans, the bound", albumtesting::ProgressiveBareScans(2000, 2000, 32), true},
        {"2000 x 2000 of 33 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 33), false},
        {"2000 x 2000 of 100 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 100), false},
        {"2000 x 2000 of 1,000 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 1000), false},
        {"2000 x 2000 of 3,000 bare scans", albumtesting::ProgressiveBareScans(2000, 2000, 3000), false},
        {"a progressive photo of ten scans", TestJpeg(2000, 1500, albumtesting::JpegForm::Progressive), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LQXPath source = folder.Write("scans.jpg", row.bytes);
        RunEveryRoad(folder, screen, source, [&](const RoadOutcome& outcome) {
            SCOPED_TRACE(outcome.road);
            if (std::string(outcome.road) != "content check") { // its header and end are whole either way
                EXPECT_EQ(outcome.gave, row.shown);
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

// A decode stopped part of the way says nothing of its file: the slide and
// the web cache's picture of a slow progressive JPEG, stopped a moment after
// they began, end Stopped, and the same roads run again unstopped give the
// picture (a stop kept as a refusal would give the fallback picture, and no
// cache file, until the program ends).
TEST(QXPictureBounds, AStoppedDecodeIsNoRefusalAndTheNextOneGivesThePicture) {
    QXTestFolder folder;
    // Thirty scans, within the bound: a tenth of a second or more.
    const LQXPath source = folder.Write("slow.jpg", albumtesting::ProgressiveBareScans(6000, 6000, 30));
    const auto slide = [&] {
        std::shared_ptr<LQXCVImage> image;
        const QXWorkOutcome outcome = LoadPictureAtSize(
            source, [](const cv::Size&) { return cv::Size(1920, 1920); }, image, false);
        EXPECT_EQ(outcome == QXWorkOutcome::Done, image != nullptr);
        return outcome;
    };
    const auto cache = [&] {
        LQXPath target = folder.Path("cached");
        std::wstring extension;
        const bool stored = StorePictureFileToCache(source, target, extension, 1920, ContentFitMutex());
        EXPECT_EQ(stored, target.Exists());
        (void)target.RemoveFile();
        return stored ? QXWorkOutcome::Done : QXWorkOutcome::Stopped;
    };
    for (const char* road : {"slide", "web cache picture"}) {
        SCOPED_TRACE(road);
        const auto run = [&] { return std::string(road) == "slide" ? slide() : cache(); };
        {
            const auto start = std::chrono::steady_clock::now();
            const QXAbortScope stopped([start] { return std::chrono::steady_clock::now() - start > 20ms; });
            EXPECT_EQ(run(), QXWorkOutcome::Stopped);
        }
        EXPECT_EQ(run(), QXWorkOutcome::Done) << "the stopped decode was kept as a refusal";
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
    RunEveryRoad(folder, screen, source, [](const RoadOutcome& outcome) {
        SCOPED_TRACE(outcome.road);
        if (std::string(outcome.road) != "content check") { // a cut file is kept from the browser
            EXPECT_TRUE(outcome.gave);
        }
    });
    std::fflush(stderr);
    ASSERT_GE(dup2(saved, STDERR_FILENO), 0);
    close(saved);
    EXPECT_EQ(albumtesting::ReadBytes(said), "");
}

// A JPEG cut short with a tail of zeros within the byte bound (a copy cut
// short into a file made at its full size) is shown on every road that
// shows pictures, and each of them reads the picture, not the tail: the
// decoder lets the file go after its last row rather than looking for the
// end marker through the tail.
TEST(QXPictureBounds, ACutJpegWithATailWithinTheBoundIsReadOnlyUpToItsLastRow) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    std::string cut = TestJpeg(640, 480);
    cut.resize(cut.size() - 300); // its last rows and its end marker
    const LQXPath source = folder.Path("cut-tail.jpg");
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(source.GetPath(), cut, 64 * kMiB));
    RunEveryRoad(folder, screen, source, [&](const RoadOutcome& outcome) {
        SCOPED_TRACE(outcome.road);
        if (std::string(outcome.road) == "content check") {
            // A cut file is kept from the browser. Its look for the end walks
            // the zeros after the cut scan as far as such a picture's coded
            // data may go.
            EXPECT_FALSE(outcome.gave);
            EXPECT_LE(outcome.cost.bytes, kQXJpegStrayByteBound + JpegParsedByteBound(640, 480));
            return;
        }
        EXPECT_TRUE(outcome.gave);
        // Each reads its header and its picture, some 60 to 250 KB in
        // blocks of 64 KiB.
        EXPECT_LT(outcome.cost.bytes, 1 * kMiB);
    });
}

// A picture that fits is copied into the web cache and into a local tile
// as it is only while its file holds little besides: at most 256 KiB after
// its data's end, or, for a file whose structure tells no end (a BMP that
// states no size), at most four bytes a pixel and 256 KiB. One byte more and
// it is written again, at its size.
TEST(QXPictureBounds, AFittingPictureIsCopiedOnlyWhileItsFileHoldsLittleBesides) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const std::string jpeg = TestJpeg(100, 100);
    std::vector<uchar> encoded;
    ASSERT_TRUE(cv::imencode(".bmp", albumtesting::GradientPicture(100, 100), encoded));
    std::string bmp(encoded.begin(), encoded.end());
    bmp.replace(2, 4, std::string(4, '\0')); // the file size it states
    struct Row {
        const char* what;
        // Named other than .jpg, so that the local tile takes it on the road
        // that may copy (the tile of a .jpg is always written again).
        const char* name;
        const std::string& picture;
        std::uintmax_t fileBytes;
        bool copied;
    };
    const Row rows[] = {
        {"a 100 x 100 JPEG and 262,144 bytes after its end marker", "tail-jpeg.png", jpeg,
         jpeg.size() + 262'144, true},
        {"a 100 x 100 JPEG and 262,145 bytes after its end marker", "tail-jpeg.png", jpeg,
         jpeg.size() + 262'145, false},
        {"a 100 x 100 BMP of no stated size in 4 x 100 x 100 + 256 KiB = 302,144 bytes", "nosize.bmp", bmp,
         302'144, true},
        {"a 100 x 100 BMP of no stated size in 302,145 bytes", "nosize.bmp", bmp, 302'145, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LQXPath source = folder.Path(row.name);
        ASSERT_TRUE(albumtesting::WriteWithSparseTail(source.GetPath(), row.picture, row.fileBytes));
        const std::string bytes = albumtesting::ReadBytes(source.GetPath());
        ASSERT_EQ(bytes.size(), row.fileBytes);
        int made = 0;
        RunEveryRoad(folder, screen, source, [&](const RoadOutcome& outcome) {
            if (!outcome.made)
                return;
            SCOPED_TRACE(outcome.road);
            ++made;
            const std::string out = albumtesting::ReadBytes(outcome.made->GetPath());
            if (row.copied) {
                EXPECT_TRUE(out == bytes) << "not copied: " << out.size() << " bytes";
            } else {
                EXPECT_LE(out.size(), 302'144u) << "copied";
                EXPECT_FALSE(out == bytes) << "copied";
                EXPECT_EQ(SizeOf(*outcome.made), cv::Size(100, 100));
            }
        });
        EXPECT_EQ(made, 3) << "the local tile and both web cache files";
        (void)source.RemoveFile();
    }
}

// A progressive JPEG's decoder keeps every coefficient of the picture at
// any scale, so the tile's decode asks the budget for them too: with all
// of the budget but 1 MiB held, the tile of a 1024 x 768 progressive photo
// (2.4 MB of coefficients, a scaled picture of 330 KB) waits for its turn
// and gives up when its work is stopped; once the budget is free it is
// made.
TEST(QXPictureBounds, AProgressiveTileWaitsForRoomForItsCoefficients) {
    QXTestFolder folder;
    const LQXPath source =
        folder.Write("progressive.jpg", TestJpeg(1024, 768, albumtesting::JpegForm::Progressive));
    const LQXPath tile = folder.Path("tile.jpg");
    ASSERT_EQ(ProcessDecodeBudget().InFlight(), 0u);
    std::optional<QXDecodeTicket> held(std::in_place, kQXDecodeBudgetBytes - kMiB);
    ASSERT_TRUE(held->Held());

    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    bool made = true;
    std::thread decode([&] {
        const QXAbortScope scope([&stop] { return stop.load(); });
        made = MakeLocalThumbnail(source, tile);
        ended.store(true);
    });
    // Were it let through, its decode would take a small part of this.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!ended.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ended.load()) << "decoded beside a budget its coefficients do not fit in";
    stop.store(true);
    decode.join();
    EXPECT_FALSE(made);
    EXPECT_FALSE(tile.Exists());
    (void)tile.RemoveFile(); // one made beside the budget, so the check below makes its own

    held.reset();
    EXPECT_TRUE(MakeLocalThumbnail(source, tile));
    EXPECT_EQ(ProcessDecodeBudget().InFlight(), 0u);
}
