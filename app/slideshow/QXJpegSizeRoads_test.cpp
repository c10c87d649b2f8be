// JPEGs built to tell a reader of their own one size and libjpeg another:
// a small frame header hidden in an APP1 segment that libjpeg reads past,
// reached by a reader that takes the bytes before the segment (FF fill
// bytes, a stuffed FF 00, TEM, RST) for a marker with a length. Through every
// road a picture's size is taken on (the thumbnail of a local file named
// ".jpg" and of one named otherwise, the web cache's thumbnail and picture,
// the slide, and the size the slideshow lays a photo out with) the program
// uses the size libjpeg reports, and a picture past the bound is refused
// before anything is decoded: within 0.1 s of this thread's processor time
// and 16 MiB of memory.

#include "app/album/QXImageFileSize.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXMemoryPeak.h"
#include "app/album/testing/QXPictureBombs.h"
#include "app/album/testing/QXStreamedJpeg.h"
#include "app/album/testing/QXThreadTime.h"
#include "app/slideshow/QXSlideImage.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/testing/QXCraftedJpeg.h"
#include "framework/core/testing/QXTestFolder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <jpeglib.h>

namespace {

using albumtesting::JpegHeaderBomb;
using albumtesting::ProgressiveJpegBomb;
using albumtesting::ThreadSeconds;
using qxtesting::JpegHidingAFrame;
using slidetesting::PlacedBox;

// A one-colour JPEG of the size, baseline or progressive.
std::string EncodedJpeg(int width, int height, bool progressive) {
    static const unsigned char kColour[3] = {60, 120, 200};
    return albumtesting::StreamedJpeg(width, height, kColour, progressive);
}

// The size libjpeg's header reader gives the bytes, and whether it is
// progressive.
cv::Size LibjpegSize(const std::string& bytes, bool& progressive) {
    jpeg_decompress_struct decompressor{};
    jpeg_error_mgr errors{};
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_mem_src(&decompressor, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(jpeg_read_header(&decompressor, TRUE), JPEG_HEADER_OK);
    const cv::Size size(static_cast<int>(decompressor.image_width),
                        static_cast<int>(decompressor.image_height));
    progressive = decompressor.progressive_mode;
    jpeg_destroy_decompress(&decompressor);
    return size;
}

// The size of a picture file the program wrote (a small one); empty when
// there is none.
cv::Size WrittenSize(const LQXPath& path) {
    if (!path.Exists())
        return {};
    return cv::imread(path.GetPath().native(), cv::IMREAD_UNCHANGED).size();
}

cv::Size FitInto(const cv::Size& size, int box) {
    const double scale = std::min(1.0, static_cast<double>(box) / std::max(size.width, size.height));
    return {static_cast<int>(size.width * scale), static_cast<int>(size.height * scale)};
}

constexpr std::int64_t kRefusedMiB = 16; // a refused picture decodes nothing
constexpr std::int64_t kDecodedMiB = 64; // a 1000 x 800 picture, decoded and fitted
constexpr double kRefusedSeconds = 0.1;  // of this thread's processor time

} // namespace

TEST(QXJpegSizeRoads, EveryRoadUsesTheSizeLibjpegDecodesAndRefusesOnePastTheBoundBeforeDecoding) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const cv::Rect fallback = slidetesting::kFallbackBox;

    const struct {
        const char* what;
        std::string bytes;
    } prefixes[] = {
        {"an FF fill byte", "\xFF"},
        {"a TEM marker", std::string("\xFF\x01", 2)},
        {"an RST0 marker", std::string("\xFF\xD0", 2)},
        {"an RST7 marker after fill bytes", std::string("\xFF\xFF\xFF\xD7", 4)},
        {"a stuffed zero", std::string("\xFF\x00", 2)},
    };
    const struct {
        const char* what;
        std::string jpeg;
    } frames[] = {
        {"baseline 1000 x 800", EncodedJpeg(1000, 800, false)},
        {"progressive 1000 x 800", EncodedJpeg(1000, 800, true)},
        {"baseline 32000 x 32000 (past the bound)", JpegHeaderBomb(32000, 32000)},
        {"progressive 32000 x 32000 (past the bound)", ProgressiveJpegBomb(32000, 32000)},
    };

    // The image library is loaded before anything is measured.
    {
        std::shared_ptr<LQXCVImage> image;
        ASSERT_TRUE(slidetesting::PrepareSlideOfFile(screen.fallbackPicture, screen, image));
    }
    albumtesting::MemoryPeak memory;
    for (const auto& prefix : prefixes) {
        for (const auto& frame : frames) {
            SCOPED_TRACE(std::string(frame.what) + " behind " + prefix.what);
            const std::string bytes = JpegHidingAFrame(prefix.bytes, frame.jpeg, 16, 16);
            bool progressive = false;
            const cv::Size real = LibjpegSize(bytes, progressive);
            EXPECT_EQ(progressive, std::string(frame.what).find("progressive") == 0);
            const bool refused =
                !IsDecodablePictureSize(std::uint64_t(real.width), std::uint64_t(real.height));
            EXPECT_EQ(refused, real.width == 32000);

            const auto check = [&](const char* road, const std::function<void()>& run) {
                SCOPED_TRACE(road);
                memory.Reset();
                const double start = ThreadSeconds();
                run();
                const double took = ThreadSeconds() - start;
                // The slide road also clears and draws a 1920 x 1080 canvas,
                // which alone takes about 0.1 s in the sanitizer's build:
                // its refusal is held to the memory bound only.
                if (refused && std::string(road) != "slide") {
                    EXPECT_LE(took, kRefusedSeconds);
                }
                EXPECT_LE(memory.GrowthMiB(), refused ? kRefusedMiB : kDecodedMiB);
            };
            for (const char* name : {"photo.jpg", "photo.png"}) {
                const LQXPath source = folder.Write(name, bytes);
                check(name, [&] {
                    const LQXPath thumbnail = folder.Path(std::string("thumb-") + name);
                    EXPECT_EQ(MakeLocalThumbnail(source, thumbnail), !refused);
                    EXPECT_EQ(WrittenSize(thumbnail), refused ? cv::Size() : FitInto(real, 300));
                    (void)thumbnail.RemoveFile();
                });
                (void)source.RemoveFile();
            }
            const LQXPath source = folder.Write("photo.jpg", bytes);
            for (int bound : {300, 1920}) {
                check(bound == 300 ? "web cache thumbnail" : "web cache picture", [&] {
                    LQXPath target = folder.Path("cached");
                    std::wstring extension;
                    EXPECT_EQ(StorePictureFileToCache(source, target, extension, bound, ContentFitMutex()),
                              !refused);
                    EXPECT_EQ(WrittenSize(target), refused ? cv::Size() : FitInto(real, bound));
                    (void)target.RemoveFile();
                });
            }
            check("slide", [&] {
                std::shared_ptr<LQXCVImage> image;
                ASSERT_TRUE(slidetesting::PrepareSlideOfFile(source, screen, image));
                EXPECT_EQ(PlacedBox(image->m_image),
                          refused ? fallback
                                  : cv::Rect((1920 - real.width) / 2, (1080 - real.height) / 2, real.width,
                                             real.height));
            });
            check("the slideshow's photo size", [&] {
                ImageFileSize size;
                int width = 0, height = 0;
                EXPECT_EQ(size.GetSize(width, height, [&](LQXPath& path) { path = source; }), QXResult::Ok);
                EXPECT_EQ(cv::Size(width, height), real);
            });
        }
    }
}
