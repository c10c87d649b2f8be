// Pictures whose few bytes declare a size no camera makes, beside a
// panorama at the largest size the program decodes and a camera-sized photo,
// through every road a picture is decoded on: the thumbnail of a local file,
// the web cache (thumbnail and picture), and the slide. A declared size past
// the bound is refused before anything is decoded, and the slide shows the
// fallback picture; the pictures within it come out as always. Each road of
// each picture stays within a stated memory and time.

#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXMemoryPeak.h"
#include "app/album/testing/QXPictureBombs.h"
#include "app/album/testing/QXStreamedJpeg.h"
#include "app/album/testing/QXThreadTime.h"
#include "app/slideshow/QXSlideImage.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <chrono>
#include <fstream>
#include <functional>
#include <tuple>

namespace {

using slidetesting::PlacedBox;

using namespace std::chrono_literals;

using albumtesting::BE16;
using albumtesting::BE32;
using albumtesting::GifBomb;
using albumtesting::JpegHeaderBomb;

std::string Chunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return BE32(static_cast<std::uint32_t>(data.size())) + body + BE32(crc);
}

// A whole, valid grey PNG of width x height black pixels: a few hundred
// kilobytes that decode to width x height x 3 bytes.
std::string PngBomb(std::uint32_t width, std::uint32_t height) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
    const std::string row(width + 1, '\0'); // filter byte 0, then the pixels
    std::string compressed;
    std::vector<unsigned char> out(1 << 16);
    for (std::uint32_t y = 0; y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            (void)deflate(&stream, flush);
            compressed.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           Chunk("IHDR", BE32(width) + BE32(height) + std::string("\x08\x00\x00\x00\x00", 5)) +
           Chunk("IDAT", compressed) + Chunk("IEND", "");
}

// The JPEG with the height in its first frame header replaced.
std::string WithJpegHeight(std::string jpeg, std::uint32_t height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A camera-sized photo (6000 x 4000) carrying a real camera's EXIF segment.
std::string CameraPhoto() {
    cv::Mat picture = albumtesting::GradientPicture(6000, 4000);
    cv::putText(picture, "6000 x 4000", {400, 2200}, cv::FONT_HERSHEY_SIMPLEX, 30, {255, 255, 255}, 40);
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes));
    std::string jpeg(bytes.begin(), bytes.end());
    const std::string camera = albumtesting::ReadBytes(albumtesting::ExifSamples("camera") / "Canon_40D.jpg");
    // Its APP1 (EXIF) segment, among the segments after the start of image.
    std::size_t at = 2, length = 0;
    while (at + 4 <= camera.size() && static_cast<unsigned char>(camera[at]) == 0xFF) {
        length =
            (static_cast<unsigned char>(camera[at + 2]) << 8) | static_cast<unsigned char>(camera[at + 3]);
        if (static_cast<unsigned char>(camera[at + 1]) == 0xE1)
            break;
        at += 2 + length;
    }
    EXPECT_EQ(static_cast<unsigned char>(camera[at + 1]), 0xE1);
    return jpeg.substr(0, 2) + camera.substr(at, length + 2) + jpeg.substr(2);
}

constexpr std::int64_t kRefusedMiB = 48;  // a refused picture decodes nothing
constexpr std::int64_t kDecodedMiB = 200; // a picture decoded at the scale it is wanted at
constexpr auto kEachRoad = 15s;           // the bombs took 17 to 31 s before they were refused

} // namespace

TEST(QXPictureBombs, RefusedBeforeDecodingOnEveryRoadWhileRealPicturesComeOut) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    static const unsigned char kOrange[3] = {200, 120, 60};
    const std::string panorama = albumtesting::StreamedJpeg(40000, 5000, kOrange);

    struct Row {
        const char* what;
        std::string name;
        std::string bytes;
        cv::Size thumbnail;  // local thumbnail; empty: refused
        cv::Size webThumb;   // the web cache's thumbnail (bound 300)
        cv::Size webPicture; // the web cache's picture (bound 1920)
        cv::Rect slide;      // the picture on a 1920 x 1080 slide
    };
    const cv::Rect fallback = slidetesting::kFallbackBox;
    // clang-format off
    const Row rows[] = {
        {"a PNG of a few hundred kilobytes declaring 20000 x 20000", "bomb.png", PngBomb(20000, 20000),
         {}, {}, {}, fallback},
        {"151 bytes of JPEG headers declaring 20000 x 20000", "header.jpg", JpegHeaderBomb(20000, 20000),
         {}, {}, {}, fallback},
        {"a 35-byte GIF declaring 20000 x 20000", "35.gif", GifBomb(20000, 20000, 20000, 20000),
         {}, {}, {}, fallback},
        {"a 54-byte GIF declaring 65535 x 65535", "54.gif", GifBomb(65535, 65535, 65535, 65535, 19),
         {}, {}, {}, fallback},
        // Its screen is small, so the web cache keeps its bytes as they are
        // (the browser draws it in its 10 x 10); its frame is refused.
        {"a 10 x 10 GIF whose frame declares 60000 x 60000", "frame.gif", GifBomb(10, 10, 60000, 60000),
         {}, {10, 10}, {10, 10}, fallback},
        {"a panorama past the bound, 40000 x 5001", "past.jpg", WithJpegHeight(panorama, 5001),
         {}, {}, {}, fallback},
        {"a panorama at the bound, 40000 x 5000", "panorama.jpg", panorama,
         {280, 35}, {300, 37}, {1920, 240}, {0, 420, 1920, 240}},
        {"a camera photo, 6000 x 4000", "camera.jpg", CameraPhoto(),
         {300, 200}, {300, 200}, {1920, 1280}, {150, 0, 1620, 1080}},
    };
    // clang-format on
    ASSERT_EQ(rows[0].bytes.size() < 1000000, true) << rows[0].bytes.size();
    ASSERT_EQ(rows[1].bytes.size(), 151u);
    ASSERT_EQ(rows[2].bytes.size(), 35u);
    ASSERT_EQ(rows[3].bytes.size(), 54u);

    albumtesting::MemoryPeak memory;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LQXPath source = folder.Write(row.name, row.bytes);
        const auto check = [&](const char* road, const std::function<void()>& run) {
            SCOPED_TRACE(road);
            memory.Reset();
            const auto start = std::chrono::steady_clock::now();
            run();
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_LT(took, kEachRoad);
            EXPECT_LE(memory.GrowthMiB(), row.thumbnail.empty() ? kRefusedMiB : kDecodedMiB);
        };
        const auto sizeOf = [](const LQXPath& path) {
            std::uint32_t width = 0, height = 0;
            return GetImageSize(path, width, height) ? cv::Size(int(width), int(height)) : cv::Size();
        };

        check("local thumbnail", [&] {
            const LQXPath thumbnail = folder.Path("thumb-" + row.name);
            EXPECT_EQ(MakeLocalThumbnail(source, thumbnail), !row.thumbnail.empty());
            EXPECT_EQ(sizeOf(thumbnail), row.thumbnail);
            (void)thumbnail.RemoveFile();
        });
        const std::tuple<const char*, int, cv::Size> roads[] = {{"web cache thumbnail", 300, row.webThumb},
                                                                {"web cache picture", 1920, row.webPicture}};
        for (const auto& [road, bound, expected] : roads) {
            check(road, [&, bound = bound, expected = expected] {
                LQXPath target = folder.Path("cached");
                std::wstring extension;
                EXPECT_EQ(StorePictureFileToCache(source, target, extension, bound, ContentFitMutex()),
                          !expected.empty());
                if (!expected.empty()) {
                    EXPECT_EQ(sizeOf(target), expected);
                    (void)target.RemoveFile();
                }
            });
        }
        check("slide", [&] {
            std::shared_ptr<LQXCVImage> image;
            ASSERT_TRUE(slidetesting::PrepareSlideOfFile(source, screen, image));
            EXPECT_EQ(PlacedBox(image->m_image), row.slide);
        });
    }
    // Nothing of a refused picture stays behind in the cache's folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("___"), std::string::npos) << name;
        EXPECT_NE(name.rfind("cached", 0), 0u) << name;
    }
}

// A GIF of 200,000 one-pixel frames (4.6 MB) costs what its first frame
// costs on every road, well within a second of this thread's processor
// time: a decoder of whole animations took minutes over it, and held every
// other tile up meanwhile.
TEST(QXPictureBombs, AGifOfTwoHundredThousandFramesCostsItsFirstFrameOnEveryRoad) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const LQXPath source = folder.Write("frames.gif", albumtesting::GifOfManyFrames(200000));
    const auto within = [](const char* road, const std::function<void()>& run) {
        SCOPED_TRACE(road);
        const double start = albumtesting::ThreadSeconds();
        run();
        EXPECT_LT(albumtesting::ThreadSeconds() - start, 1.0);
    };
    within("local thumbnail", [&] {
        const LQXPath thumbnail = folder.Path("thumb-frames.gif");
        EXPECT_TRUE(MakeLocalThumbnail(source, thumbnail));
        EXPECT_TRUE(thumbnail.Exists());
    });
    for (int bound : {300, 1920}) {
        within(bound == 300 ? "web cache thumbnail" : "web cache picture", [&] {
            LQXPath target = folder.Path("cached");
            std::wstring extension;
            EXPECT_TRUE(StorePictureFileToCache(source, target, extension, bound, ContentFitMutex()));
            (void)target.RemoveFile();
        });
    }
    within("slide", [&] {
        std::shared_ptr<LQXCVImage> image;
        ASSERT_TRUE(slidetesting::PrepareSlideOfFile(source, screen, image));
        // The white frame, not the fallback picture.
        cv::Mat grey;
        cv::cvtColor(image->m_image, grey, cv::COLOR_RGBA2GRAY);
        double brightest = 0;
        cv::minMaxLoc(grey, nullptr, &brightest);
        EXPECT_EQ(brightest, 255.0);
    });
}

TEST(QXPictureBombs, TheBoundTakesEveryCameraAndPanoramaAndNothingPast) {
    const struct {
        std::uint64_t width, height;
        bool decodable;
    } cases[] = {
        {1, 1, true},        {6000, 4000, true},     {14204, 10652, true}, // the largest camera sensors
        {40000, 5000, true}, {65535, 3051, true},    {40000, 5001, false},  {65536, 1, false},
        {1, 65536, false},   {20000, 20000, false},  {65535, 65535, false}, {0, 100, false},
        {100, 0, false},     {1ull << 32, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDecodablePictureSize(c.width, c.height), c.decodable) << c.width << " x " << c.height;
    }
}
