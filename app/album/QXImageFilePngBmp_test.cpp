// PNGs and BMPs on the program's roads (LoadPictureAtSize, MakeThumbnail):
// ordinary files whose data ends well before their file (an animated PNG
// whose default image comes first, a BMP or PNG with a long tail, a PNG
// with megabytes of text before its pixels) are shown, reading no more than
// their picture; a PNG whose image data cannot hold the rows it announces is
// refused without touching the memory of its size, and kept refused, so a
// second road reads nothing.

#include "app/album/QXImageFile.h"

#include "app/album/LQXImageCodecs.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/album/testing/QXThreadReads.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/testing/QXTestFolder.h"
#include "platform/testing/PictureBytes.h"
#include "platform/testing/PictureDescriptors.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

LQXPath PathOf(const std::string& path) {
    return LQXPath(ToWide(path));
}

using platform::testing::BigEndian;
using platform::testing::LittleEndian;

std::string Chunk(const std::string& type, const std::string& data) {
    return platform::testing::PngChunk(type, data);
}

// A picture of noise, which deflate cannot shrink, different for each
// `seed`.
cv::Mat Noise(int width, int height, unsigned seed) {
    cv::Mat picture(height, width, CV_8UC3);
    cv::RNG random(seed + 1);
    random.fill(picture, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    return picture;
}

std::string Encoded(const char* extension, const cv::Mat& picture) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(lqx::EncodeImage(extension, picture, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// The data of a PNG's IDAT chunks, one after another.
std::string ImageData(const std::string& png) {
    std::string data;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length =
            std::uint32_t(std::uint8_t(png[at])) << 24 | std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
            std::uint32_t(std::uint8_t(png[at + 2])) << 8 | std::uint8_t(png[at + 3]);
        if (png.compare(at + 4, 4, "IDAT") == 0)
            data += png.substr(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// The PNG `png` with `chunks` put in after its IHDR.
std::string WithChunksAfterHeader(const std::string& png, const std::string& chunks) {
    return png.substr(0, 33) + chunks + png.substr(33);
}

// An animated PNG of `frames` frames of noise (an RGB picture each), whose
// default image is its first frame.
std::string AnimatedPng(int width, int height, int frames) {
    const auto control = [&](std::uint32_t sequence) {
        return Chunk("fcTL", BigEndian(sequence) + BigEndian(std::uint32_t(width)) +
                                 BigEndian(std::uint32_t(height)) + BigEndian(0) + BigEndian(0) +
                                 std::string("\0\1\0\x64\0\0", 6));
    };
    const std::string first = Encoded(".png", Noise(width, height, 0));
    std::string animation = Chunk("acTL", BigEndian(std::uint32_t(frames)) + BigEndian(0)) + control(0);
    std::string png = WithChunksAfterHeader(first, animation);
    std::string later;
    std::uint32_t sequence = 1;
    for (int frame = 1; frame < frames; ++frame) {
        later += control(sequence++);
        later +=
            Chunk("fdAT", BigEndian(sequence++) + ImageData(Encoded(".png", Noise(width, height, frame))));
    }
    const std::size_t end = png.size() - 12; // IEND
    return png.substr(0, end) + later + png.substr(end);
}

// A BMP of the picture's size without a palette, `bits` a pixel, its
// stored rows `pixels`.
std::string BmpFile(const cv::Mat& picture, int bits, const std::string& pixels) {
    return "BM" + LittleEndian(54 + std::uint32_t(pixels.size())) + LittleEndian(0) + LittleEndian(54) +
           LittleEndian(40) + LittleEndian(std::uint32_t(picture.cols)) +
           LittleEndian(std::uint32_t(picture.rows)) + LittleEndian(1, 2) +
           LittleEndian(std::uint32_t(bits), 2) + LittleEndian(0) +
           LittleEndian(std::uint32_t(pixels.size())) + LittleEndian(2835) + LittleEndian(2835) +
           LittleEndian(0) + LittleEndian(0) + pixels;
}

// A 24-bit BMP of the picture, bottom-up.
std::string Bmp(const cv::Mat& picture) {
    const std::uint32_t row = (std::uint32_t(picture.cols) * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int y = picture.rows - 1; y >= 0; --y) {
        std::string line(reinterpret_cast<const char*>(picture.ptr(y)), std::size_t(picture.cols) * 3);
        line.resize(row, '\0');
        pixels += line;
    }
    return BmpFile(picture, 24, pixels);
}

// A 16-bit BMP (five bits each of red, green and blue, bottom-up) of a
// picture whose samples are 0 or 255, which five bits keep: a layout the
// program leaves to gdk-pixbuf's loader.
std::string Bmp16(const cv::Mat& picture) {
    const std::uint32_t row = (std::uint32_t(picture.cols) * 2 + 3) / 4 * 4;
    std::string pixels;
    for (int y = picture.rows - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < picture.cols; ++x) {
            const cv::Vec3b bgr = picture.at<cv::Vec3b>(y, x);
            line += LittleEndian(std::uint32_t(bgr[2] >> 3) << 10 | std::uint32_t(bgr[1] >> 3) << 5 |
                                     std::uint32_t(bgr[0] >> 3),
                                 2);
        }
        line.resize(row, '\0');
        pixels += line;
    }
    return BmpFile(picture, 16, pixels);
}

// Noise of samples 0 or 255.
cv::Mat StarkNoise(int width, int height, unsigned seed) {
    cv::Mat picture;
    cv::threshold(Noise(width, height, seed), picture, 127, 255, cv::THRESH_BINARY);
    return picture;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

// Files whose picture is whole well before their end are shown on every
// road, as the program's decoders before showed them, reading no more than
// their picture and a few blocks (for an animation, the frames' headers):
// an animated PNG of 40 frames (some 14 MB, larger than what a picture of
// its size may read) by its default image; a
// BMP with 8 MiB after its pixels, and a small BMP and PNG with 256 MiB
// after theirs; a PNG with 5 MiB of text before its pixels, which are not
// read. A 16-bit BMP, whose rows gdk-pixbuf's loader reads, is fed no
// further than the read limit of a picture of its size (8 bytes a pixel
// and 4 MiB), not its 256 MiB tail.
TEST(QXImageFilePngBmp, PicturesWholeBeforeTheirFilesEndAreShownReadingOnlyThePicture) {
    QXTestFolder folder;
    const cv::Mat first = Noise(400, 300, 0);
    const cv::Mat photo = Noise(640, 480, 7), small = Noise(100, 100, 3), stark = StarkNoise(100, 100, 5);
    const std::string text = Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(5 << 20, 't'));
    struct Case {
        const char* what;
        std::string name, bytes;
        std::uint64_t tail;
        const cv::Mat& picture;
        std::uint64_t picturesBytes;
    };
    const std::string animated = AnimatedPng(400, 300, 40);
    const std::string smallPng = Encoded(".png", small);
    // clang-format off
    const Case cases[] = {
        {"an animated PNG of 40 frames", "animated.png", animated, 0, first, Encoded(".png", first).size() + 40 * 4096},
        {"a BMP with 8 MiB after its pixels", "tail.bmp", Bmp(photo), 8 << 20, photo, Bmp(photo).size()},
        {"a small BMP with 256 MiB after its pixels", "small.bmp", Bmp(small), 256 << 20, small, Bmp(small).size()},
        {"a small PNG with 256 MiB after its end", "small.png", smallPng, 256 << 20, small, smallPng.size()},
        {"a 16-bit BMP with 256 MiB after its pixels", "small16.bmp", Bmp16(stark), 256 << 20, stark, 100 * 100 * 8 + (4 << 20)},
        {"a PNG with 5 MiB of text before its pixels", "text.png", WithChunksAfterHeader(smallPng, text), 0, small, smallPng.size() + 64},
    };
    // clang-format on
    ASSERT_GT(animated.size(), std::size_t{13} << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Root() + "/" + c.name;
        ASSERT_TRUE(albumtesting::WriteWithSparseTail(file, c.bytes, c.bytes.size() + c.tail));
        std::shared_ptr<LQXCVImage> image;
        const std::uintmax_t before = albumtesting::ThreadBytesRead();
        EXPECT_EQ(LoadPictureAtSize(PathOf(file), {}, image, false), QXWorkOutcome::Done);
        const std::uintmax_t read = albumtesting::ThreadBytesRead() - before;
        EXPECT_TRUE(image && SamePixels(image->m_image, c.picture));
        // The picture, and the blocks the header's look and the decoder
        // read beyond it.
        EXPECT_LE(read, c.picturesBytes + 4 * 64 * 1024) << "bytes read";
        const std::string thumbnail = folder.Root() + "/thumbnail-" + c.name + ".jpg";
        EXPECT_EQ(MakeThumbnail(PathOf(file), PathOf(thumbnail)), QXWorkOutcome::Done);
    }
}

// A PNG of 70 bytes that announces 14,142 x 14,142 pixels (within the
// program's bound): its image data cannot hold a thousandth of its rows, so
// it is refused from its chunks' sizes, touching next to no memory, and the
// refusal is kept: a second road reads nothing of it.
TEST(QXImageFilePngBmp, APngWhoseDataCannotHoldItsRowsIsRefusedAtOnceAndKeptRefused) {
    QXTestFolder folder;
    const std::string header = BigEndian(14142) + BigEndian(14142) + std::string("\x08\x02\0\0\0", 5);
    // A deflate stream of a few zero rows' bytes.
    const std::string data("\x78\x9c\x63\x60\x18\x05\xa3\x60\x14\x0c\x77\x00", 12);
    const std::string png =
        "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) + Chunk("IDAT", data) + Chunk("IEND", "");
    ASSERT_EQ(png.size(), 69u);
    const std::string file = folder.Write("huge.png", png).GetPath().native();
    for (const int road : {1, 2}) {
        SCOPED_TRACE("road " + std::to_string(road));
        std::shared_ptr<LQXCVImage> image;
        std::int64_t touchedMiB = 0;
        std::uint64_t read = 0;
        {
            const platform::testing::ReadCount count;
            platform::testing::TouchedMemory touched;
            EXPECT_EQ(LoadPictureAtSize(PathOf(file), {}, image, false), QXWorkOutcome::Failed);
            touchedMiB = touched.MiB();
            read = count.Bytes();
        }
        EXPECT_FALSE(image);
        EXPECT_LE(touchedMiB, 32);
        if (road == 2)
            EXPECT_LT(read, 16u) << "a kept refusal reads nothing of the file";
    }
}

// A decode on gdk-pixbuf's road (a 16-bit BMP) stopped at any of its first
// twelve questions to its abort scope is not taken for a refusal: the
// unstopped decode after it gives the picture.
TEST(QXImageFilePngBmp, AStoppedDecodeOfALoadersPictureIsNotKeptRefused) {
    QXTestFolder folder;
    const cv::Mat picture = StarkNoise(400, 300, 9);
    const std::string file = folder.Write("stopped.bmp", Bmp16(picture)).GetPath().native();
    for (int stopAt = 1; stopAt <= 12; ++stopAt) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
        std::shared_ptr<LQXCVImage> image;
        int asked = 0;
        QXWorkOutcome stopped = QXWorkOutcome::Failed;
        {
            QXAbortScope stopping([&] { return ++asked >= stopAt; });
            stopped = LoadPictureAtSize(PathOf(file), {}, image, false);
        }
        EXPECT_EQ(stopped, asked >= stopAt ? QXWorkOutcome::Stopped : QXWorkOutcome::Done);
        image.reset();
        EXPECT_EQ(LoadPictureAtSize(PathOf(file), {}, image, false), QXWorkOutcome::Done);
        EXPECT_TRUE(image && SamePixels(image->m_image, picture));
    }
}
