// The still pictures of platform/PixbufDecoder.h read through a descriptor:
// PNGs and BMPs of every layout (and JPEGs) give the pixels of both decoders
// the program had before (gdk-pixbuf's whole-file loader, and OpenCV's
// reader, which app/album used for them); damaged PNGs and BMPs give Failed
// and print nothing on stderr; a size past the bound is refused before the
// picture is allocated; a stopped decode reads at most one block; no read
// goes past the size given, and a file whose size changes while it is read
// gives Failed; a descriptor of a FIFO or a folder gives Failed at once.

#include "platform/PixbufDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/testing/QXTestFolder.h"
#include "platform/testing/PictureBytes.h"
#include "platform/testing/PictureDescriptors.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::testing::DecodeThroughDescriptor;
using platform::testing::DescriptorDecode;
using platform::testing::ReadCount;

constexpr std::size_t kBlock = 64 * 1024;

using platform::testing::BigEndian;
using platform::testing::LittleEndian;

std::string Chunk(const std::string& type, const std::string& data) {
    return platform::testing::PngChunk(type, data);
}

std::string Deflate(const std::string& bytes) {
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 6),
              Z_OK);
    out.resize(size);
    return out;
}

// Samples that differ from pixel to pixel and sample to sample, in every
// bit of `depth`.
std::function<unsigned(int, int, int)> Wandering(int depth) {
    return [depth](int x, int y, int s) {
        const unsigned value = unsigned(x * 2654435761u ^ (y + 1) * 40503u ^ (s + 1) * 9973u);
        return (value ^ value >> 13) & ((1u << depth) - 1);
    };
}

// Noise, which deflate cannot shrink: a picture of many blocks.
std::function<unsigned(int, int, int)> Noise() {
    return [](int x, int y, int s) {
        std::uint32_t value =
            std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(s) * 83492791u;
        value ^= value >> 15;
        value *= 0x2C1B3C6Du;
        return unsigned(value >> 24);
    };
}

// A PNG written here: sample(x, y, s) gives sample s of pixel (x, y), as
// many bits as `depth`.
struct Png {
    Png(int width, int height, int colourType = 2, int depth = 8, bool interlaced = false)
        : width(width), height(height), colourType(colourType), depth(depth), interlaced(interlaced),
          sample(Wandering(depth)) {}

    int width, height, colourType, depth;
    bool interlaced;
    std::function<unsigned(int, int, int)> sample;
    std::string palette, transparency; // PLTE and tRNS data, when given
    std::string before, after;         // more chunks before and after the image data
    std::string imageData;             // the IDAT's data in place of the pixels' own

    int Samples() const { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

    // The scanlines, each its filter byte (none) and its packed samples; an
    // interlaced picture's in the seven passes of Adam7.
    std::string Scanlines() const {
        std::string out;
        const auto row = [&](int y, int startX, int stepX) {
            std::string line(1, '\0');
            unsigned bits = 0, filled = 0;
            for (int x = startX; x < width; x += stepX)
                for (int s = 0; s < Samples(); ++s) {
                    const unsigned value = sample(x, y, s);
                    if (depth == 16) {
                        line += static_cast<char>(value >> 8);
                        line += static_cast<char>(value);
                    } else {
                        bits = bits << depth | (value & ((1u << depth) - 1));
                        filled += unsigned(depth);
                        if (filled == 8) {
                            line += static_cast<char>(bits);
                            bits = filled = 0;
                        }
                    }
                }
            if (filled > 0)
                line += static_cast<char>(bits << (8 - filled));
            return line;
        };
        if (!interlaced) {
            for (int y = 0; y < height; ++y)
                out += row(y, 0, 1);
            return out;
        }
        static constexpr int kStartX[] = {0, 4, 0, 2, 0, 1, 0}, kStepX[] = {8, 8, 4, 4, 2, 2, 1};
        static constexpr int kStartY[] = {0, 0, 4, 0, 2, 0, 1}, kStepY[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            if (kStartX[pass] >= width)
                continue;
            for (int y = kStartY[pass]; y < height; y += kStepY[pass])
                out += row(y, kStartX[pass], kStepX[pass]);
        }
        return out;
    }

    std::string Bytes() const {
        const std::string header = BigEndian(std::uint32_t(width)) + BigEndian(std::uint32_t(height)) +
                                   static_cast<char>(depth) + static_cast<char>(colourType) + '\0' + '\0' +
                                   static_cast<char>(interlaced ? 1 : 0);
        std::string out = "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) + before;
        if (!palette.empty())
            out += Chunk("PLTE", palette);
        if (!transparency.empty())
            out += Chunk("tRNS", transparency);
        return out + Chunk("IDAT", imageData.empty() ? Deflate(Scanlines()) : imageData) + after +
               Chunk("IEND", "");
    }
};

std::string Palette(int colours) {
    std::string out;
    for (int i = 0; i < colours; ++i)
        out +=
            std::string{static_cast<char>(i * 37), static_cast<char>(255 - i * 11), static_cast<char>(i * 5)};
    return out;
}

std::string Transparency(int colours) {
    std::string out;
    for (int i = 0; i < colours; ++i)
        out += static_cast<char>(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
    return out;
}

// A BMP written here: 24 or 32 bits a pixel (blue, green, red and a byte
// left 0), or 8 with a palette, plain or run-length coded (each row in runs
// of two pixels).
struct Bmp {
    Bmp(int width, int height, int bits = 24, bool topDown = false, bool runLength = false)
        : width(width), height(height), bits(bits), topDown(topDown), runLength(runLength) {}
    Bmp& Noisy() {
        sample = Noise();
        return *this;
    }

    int width, height, bits;
    bool topDown, runLength;
    std::function<unsigned(int, int, int)> sample = Wandering(8);

    std::string Bytes() const {
        std::string palette, pixels;
        if (bits == 8)
            for (int i = 0; i < 256; ++i)
                palette += std::string{static_cast<char>(i), static_cast<char>(i * 3),
                                       static_cast<char>(255 - i), '\0'};
        for (int row = 0; row < height; ++row) {
            const int y = topDown ? row : height - 1 - row;
            std::string line;
            for (int x = 0; x < width; ++x) {
                if (bits == 8) {
                    line += static_cast<char>(sample(x, y, 0));
                    continue;
                }
                for (int s = 2; s >= 0; --s)
                    line += static_cast<char>(sample(x, y, s));
                if (bits == 32)
                    line += '\0';
            }
            if (runLength) {
                for (std::size_t x = 0; x < line.size(); x += 2)
                    pixels +=
                        std::string{static_cast<char>(std::min<std::size_t>(2, line.size() - x)), line[x]};
                pixels += std::string("\0\0", 2); // end of line
                continue;
            }
            line.resize((line.size() + 3) / 4 * 4, '\0');
            pixels += line;
        }
        if (runLength)
            pixels += std::string("\0\1", 2); // end of bitmap
        const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
        return "BM" + LittleEndian(offset + std::uint32_t(pixels.size())) + LittleEndian(0) +
               LittleEndian(offset) + LittleEndian(40) + LittleEndian(std::uint32_t(width)) +
               LittleEndian(std::uint32_t(topDown ? -height : height)) + LittleEndian(1, 2) +
               LittleEndian(std::uint32_t(bits), 2) + LittleEndian(runLength ? 1 : 0) +
               LittleEndian(std::uint32_t(pixels.size())) + LittleEndian(2835) + LittleEndian(2835) +
               LittleEndian(bits == 8 ? 256 : 0) + LittleEndian(0) + palette + pixels;
    }
};

// A JPEG through OpenCV's writer, plain or progressive.
std::string Jpeg(bool progressive) {
    cv::Mat picture(90, 130, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3b>(y, x) =
                cv::Vec3b(std::uint8_t(x * 2), std::uint8_t(y * 3), std::uint8_t(x ^ y));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0}));
    return std::string(bytes.begin(), bytes.end());
}

// The picture gdk-pixbuf's whole-file loader gave before (the program's
// decoder of stills until now): the still of its animation, with alpha.
DescriptorDecode AsGdkPixbufGaveIt(const std::string& file) {
    DescriptorDecode decoded;
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file.c_str(), nullptr);
    if (!animation)
        return decoded;
    GdkPixbuf* still = gdk_pixbuf_add_alpha(gdk_pixbuf_animation_get_static_image(animation), FALSE, 0, 0, 0);
    g_object_unref(animation);
    decoded.outcome = QXWorkOutcome::Done;
    decoded.width = gdk_pixbuf_get_width(still);
    decoded.height = gdk_pixbuf_get_height(still);
    for (int y = 0; y < decoded.height; ++y) {
        const guchar* row = gdk_pixbuf_read_pixels(still) + std::size_t(y) * gdk_pixbuf_get_rowstride(still);
        decoded.rgba.insert(decoded.rgba.end(), row, row + std::size_t(decoded.width) * 4);
    }
    g_object_unref(still);
    return decoded;
}

// The first pixel where the colours of the decoded picture and OpenCV's
// (blue-green-red, as app/album read PNGs and BMPs) differ; "" when none.
std::string DifferenceFromOpenCv(const DescriptorDecode& decoded, const std::string& file) {
    // What libpng and OpenCV say of the file on stderr is not this test's.
    ::testing::internal::CaptureStderr();
    const cv::Mat read = cv::imread(file, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    (void)::testing::internal::GetCapturedStderr();
    if (read.empty() || read.cols != decoded.width || read.rows != decoded.height)
        return "OpenCV read " + std::to_string(read.cols) + " x " + std::to_string(read.rows);
    for (int y = 0; y < read.rows; ++y)
        for (int x = 0; x < read.cols; ++x) {
            const cv::Vec3b bgr = read.at<cv::Vec3b>(y, x);
            const std::uint8_t* rgba = decoded.rgba.data() + (std::size_t(y) * read.cols + x) * 4;
            if (rgba[0] != bgr[2] || rgba[1] != bgr[1] || rgba[2] != bgr[0])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(rgba[0]) + " " + std::to_string(rgba[1]) + " " +
                       std::to_string(rgba[2]) + " against OpenCV's " + std::to_string(bgr[2]) + " " +
                       std::to_string(bgr[1]) + " " + std::to_string(bgr[0]);
        }
    return "";
}

// The first pixel where the blue-green-red picture DecodeFirstFrameBgr makes
// of the file (with a read limit of its size) differs from the colours of
// `rgba`; "" when none.
std::string DifferenceInBgr(const std::string& file, const DescriptorDecode& rgba) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return "cannot open";
    std::vector<std::uint8_t> bgr;
    int width = 0, height = 0;
    const platform::PictureRows rows = [&](int w, int h, std::size_t& stride) {
        width = w;
        height = h;
        stride = std::size_t(w) * 3 + 5; // rows apart, as a matrix's may be
        bgr.assign(stride * std::size_t(h), 0);
        return bgr.data();
    };
    const QXWorkOutcome outcome =
        platform::DecodeFirstFrameBgr(fd, std::uint64_t(status.st_size), std::uint64_t(status.st_size), rows);
    ::close(fd);
    if (outcome != QXWorkOutcome::Done || width != rgba.width || height != rgba.height)
        return "not decoded, or of another size";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* in = rgba.rgba.data() + (std::size_t(y) * width + x) * 4;
            const std::uint8_t* out = bgr.data() + std::size_t(y) * (std::size_t(width) * 3 + 5) + x * 3;
            if (out[0] != in[2] || out[1] != in[1] || out[2] != in[0])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

std::string FirstDifference(const DescriptorDecode& a, const DescriptorDecode& b) {
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a.rgba[i]) + " against " +
                   std::to_string(b.rgba[i]);
    return "sizes " + std::to_string(a.rgba.size()) + " and " + std::to_string(b.rgba.size());
}

// gdk-pixbuf reads its list of loaders on its first use: the tests that
// count bytes read start after it.
void WarmUpGdkPixbuf() {
    QXTestFolder folder;
    const bool withGdkPixbuf = true;
    (void)DecodeThroughDescriptor(folder.Write("warm.bmp", Bmp(2, 2).Bytes()).GetPath().native(),
                                  platform::testing::kWholeFile, withGdkPixbuf);
    (void)DecodeThroughDescriptor(folder.Write("warm.png", Png(2, 2).Bytes()).GetPath().native(),
                                  platform::testing::kWholeFile, withGdkPixbuf);
}

Png Rgb(int width, int height, bool interlaced = false) {
    return Png(width, height, 2, 8, interlaced);
}

} // namespace

TEST(PixbufDecoderStill, EveryLayoutGivesThePixelsOfTheDecodersBefore) {
    QXTestFolder folder;
    const auto png = [](int colourType, int depth, bool interlaced = false, int width = 37, int height = 23) {
        Png picture(width, height, colourType, depth, interlaced);
        if (colourType == 3) {
            picture.palette = Palette(1 << depth);
            picture.transparency = Transparency(1 << depth);
        }
        return picture.Bytes();
    };
    Png noise = Rgb(400, 300);
    noise.sample = Noise();
    Png interlacedNoise = noise;
    interlacedNoise.interlaced = true;
    Png texts = Rgb(37, 23);
    texts.before = Chunk("tEXt", std::string("Title\0a title", 13)) +
                   Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate("a comment, compressed"));
    texts.after = Chunk("tEXt", std::string("Author\0someone", 14));
    // A zTXt chunk whose compressed text is cut short, the chunk itself
    // whole: libpng warns of it ("zTXt: truncated") and reads on, and the
    // pixels are all there.
    Png cutText = Rgb(37, 23);
    cutText.before =
        Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate(std::string(300, 'c')).substr(0, 6));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"PNG, RGB 8-bit", png(2, 8)},
        {"PNG, RGBA 8-bit", png(6, 8)},
        {"PNG, RGB 16-bit", png(2, 16)},
        {"PNG, RGBA 16-bit", png(6, 16)},
        {"PNG, grey 8-bit", png(0, 8)},
        {"PNG, grey 16-bit", png(0, 16)},
        {"PNG, grey 1-bit", png(0, 1)},
        {"PNG, grey and alpha 8-bit", png(4, 8)},
        {"PNG, palette 8-bit with transparency", png(3, 8)},
        {"PNG, palette 4-bit with transparency", png(3, 4)},
        {"PNG, palette 2-bit with transparency, interlaced", png(3, 2, true)},
        {"PNG, RGB 8-bit interlaced", png(2, 8, true)},
        {"PNG, RGBA 16-bit interlaced", png(6, 16, true)},
        {"PNG, grey 8-bit interlaced, 1 x 1", png(0, 8, true, 1, 1)},
        {"PNG, grey 8-bit interlaced, 3 x 2", png(0, 8, true, 3, 2)},
        {"PNG of many blocks", noise.Bytes()},
        {"PNG of many blocks, interlaced", interlacedNoise.Bytes()},
        {"PNG with texts before and after the image", texts.Bytes()},
        {"PNG with a compressed text cut short", cutText.Bytes()},
        {"BMP, 24-bit", Bmp(37, 23).Bytes()},
        {"BMP, 24-bit top-down", Bmp(37, 23, 24, true).Bytes()},
        {"BMP, 32-bit", Bmp(37, 23, 32).Bytes()},
        {"BMP, 8-bit palette", Bmp(37, 23, 8).Bytes()},
        {"BMP, 8-bit run-length coded", Bmp(37, 23, 8, false, true).Bytes()},
        {"BMP of many blocks", Bmp(400, 300).Noisy().Bytes()},
        {"JPEG", Jpeg(false)},
        {"JPEG, progressive", Jpeg(true)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Write("case", c.bytes).GetPath().native();
        const DescriptorDecode before = AsGdkPixbufGaveIt(file);
        ASSERT_EQ(before.outcome, QXWorkOutcome::Done) << "gdk-pixbuf's whole-file loader";
        ::testing::internal::CaptureStderr();
        const DescriptorDecode decoded = DecodeThroughDescriptor(file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(decoded.outcome, QXWorkOutcome::Done);
        EXPECT_EQ(decoded.width, before.width);
        EXPECT_EQ(decoded.height, before.height);
        EXPECT_TRUE(decoded.rgba == before.rgba) << FirstDifference(decoded, before);
        EXPECT_EQ(DifferenceFromOpenCv(decoded, file), "");
        const DescriptorDecode loaded = DecodeThroughDescriptor(file, platform::testing::kWholeFile, true);
        EXPECT_EQ(loaded.outcome, QXWorkOutcome::Done);
        EXPECT_TRUE(loaded.rgba == before.rgba) << "DecodeWithGdkPixbuf";
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(platform::DecodeFirstFrame(file, width, height, rgba)) << "by name";
        EXPECT_TRUE(rgba == before.rgba) << "by name";
        EXPECT_EQ(DifferenceInBgr(file, before), "") << "DecodeFirstFrameBgr";
    }
}

// Damaged files, and files that declare a size beyond the bound, give no
// picture and print nothing: libpng's and OpenCV's complaints about such
// files went to stderr on the road before (see app/album).
TEST(PixbufDecoderStill, ADamagedFileFailsWithoutAWordOnStderr) {
    QXTestFolder folder;
    const std::string plain = Rgb(37, 23).Bytes();
    const Png interlaced = Rgb(37, 23, true);
    const std::string scanlines = Rgb(37, 23).Scanlines(), interlacedScanlines = interlaced.Scanlines();
    // The image data, deflated whole but damaged from its middle on; and a
    // deflate stream that ends well, before the last rows.
    const auto damaged = [](const std::string& rows) {
        std::string data = Deflate(rows);
        for (std::size_t i = data.size() / 2; i < data.size() / 2 + 8; ++i)
            data[i] = static_cast<char>(data[i] ^ 0x5A);
        return data;
    };
    const auto withData = [](Png picture, std::string data) {
        picture.imageData = std::move(data);
        return picture.Bytes();
    };
    Png beforeText = Rgb(37, 23);
    beforeText.before = Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate(std::string(300, 'c')));
    const std::string withText = beforeText.Bytes();
    const std::size_t textStart = withText.find("zTXt") - 4;
    Png afterText = Rgb(37, 23);
    afterText.after = Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate(std::string(300, 'c')));
    const std::string textLast = afterText.Bytes();
    std::string badHeaderCrc = plain;
    badHeaderCrc[29] = static_cast<char>(badHeaderCrc[29] ^ 1);
    Png paletted(37, 23, 3, 8);
    paletted.palette = Palette(256);
    std::string badPaletteCrc = paletted.Bytes();
    const std::size_t paletteCrc = badPaletteCrc.find("PLTE") + 4 + paletted.palette.size();
    badPaletteCrc[paletteCrc] = static_cast<char>(badPaletteCrc[paletteCrc] ^ 1);
    const std::string bmp = Bmp(37, 23).Bytes();
    std::string hugeBmp = bmp;
    hugeBmp.replace(18, 8, LittleEndian(60000) + LittleEndian(60000)); // 3.6 billion pixels
    struct Case {
        const char* what;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"PNG cut inside its image data", plain.substr(0, plain.size() / 2)},
        {"PNG cut before its IEND chunk", plain.substr(0, plain.size() - 12)},
        {"PNG cut inside its IEND chunk", plain.substr(0, plain.size() - 2)},
        {"PNG cut inside a zTXt chunk before the image", withText.substr(0, textStart + 12)},
        {"PNG cut inside a zTXt chunk after the image", textLast.substr(0, textLast.size() - 30)},
        {"PNG whose image data ends before the last rows", withData(Rgb(37, 23), Deflate(scanlines.substr(0, scanlines.size() * 3 / 4)))},
        {"PNG whose image data breaks in the middle", withData(Rgb(37, 23), damaged(scanlines))},
        {"interlaced PNG whose image data ends in the last pass", withData(interlaced, Deflate(interlacedScanlines.substr(0, interlacedScanlines.size() - 40)))},
        {"interlaced PNG whose image data breaks in the middle", withData(interlaced, damaged(interlacedScanlines))},
        {"PNG whose IHDR's CRC is wrong", badHeaderCrc},
        {"PNG whose PLTE's CRC is wrong", badPaletteCrc},
        {"PNG of a wrong signature", std::string("\x89PNG\r\n\x1A\r", 8) + plain.substr(8)},
        {"PNG declaring 70,000 x 1", Png(70000, 1, 0).Bytes()},
        {"PNG declaring 20,000 x 20,000", withData(Png(20000, 20000, 0), Deflate(std::string(20001, '\0')))},
        {"BMP cut inside its pixels", bmp.substr(0, bmp.size() - 100)},
        {"BMP cut inside its headers", bmp.substr(0, 30)},
        {"BMP, 8-bit palette, cut inside the palette", Bmp(37, 23, 8).Bytes().substr(0, 300)},
        {"BMP, run-length coded, cut", Bmp(37, 23, 8, false, true).Bytes().substr(0, 1500)},
        {"BMP declaring 60,000 x 60,000", hugeBmp},
        {"no picture at all", std::string(5000, 'x')},
        {"nothing", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Write("case", c.bytes).GetPath().native();
        ::testing::internal::CaptureStderr();
        const DescriptorDecode decoded = DecodeThroughDescriptor(file);
        const DescriptorDecode loaded = DecodeThroughDescriptor(file, platform::testing::kWholeFile, true);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        const bool byName = platform::DecodeFirstFrame(file, width, height, rgba);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(decoded.outcome, QXWorkOutcome::Failed);
        EXPECT_EQ(decoded.width, 0);
        EXPECT_EQ(decoded.height, 0);
        EXPECT_TRUE(decoded.rgba.empty());
        EXPECT_EQ(loaded.outcome, QXWorkOutcome::Failed) << "DecodeWithGdkPixbuf";
        EXPECT_FALSE(byName);
        EXPECT_TRUE(rgba.empty());
    }
}

// The size the loader announces is refused before the loader allocates the
// picture: a run-length coded BMP that declares 20,000 x 10,001 (just past
// the bound, in a few bytes) gives Failed, and its decode touches next to no
// memory, where the BMP loader would clear the 763 MiB of the picture it
// allocates.
TEST(PixbufDecoderStill, ASizeBeyondTheBoundIsRefusedBeforeThePictureIsAllocated) {
    QXTestFolder folder;
    std::string bmp = Bmp(8, 2, 8, false, true).Bytes();
    bmp.replace(18, 8, LittleEndian(20000) + LittleEndian(10001));
    const std::string file = folder.Write("huge.bmp", bmp).GetPath().native();
    DescriptorDecode decoded;
    std::int64_t touchedMiB = 0;
    {
        platform::testing::TouchedMemory touched;
        decoded = DecodeThroughDescriptor(file);
        touchedMiB = touched.MiB();
    }
    EXPECT_EQ(decoded.outcome, QXWorkOutcome::Failed);
    EXPECT_LE(touchedMiB, 64);
}

// Work stopped while it decodes reads no further: a QXAbortScope that asks
// to abort at once gives Stopped before a byte is read, and one that asks
// from its second question on gives Stopped after the first block.
TEST(PixbufDecoderStill, AStoppedDecodeReadsAtMostOneBlock) {
    WarmUpGdkPixbuf();
    QXTestFolder folder;
    Png noise = Rgb(400, 300);
    noise.sample = Noise();
    Png interlacedNoise = noise;
    interlacedNoise.interlaced = true;
    const std::pair<const char*, std::string> cases[] = {
        {"PNG", noise.Bytes()},
        {"interlaced PNG", interlacedNoise.Bytes()},
        {"BMP", Bmp(400, 300).Noisy().Bytes()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ASSERT_GT(bytes.size(), 4 * kBlock);
        const std::string file = folder.Write("case", bytes).GetPath().native();
        for (const int firstStop : {1, 2}) {
            SCOPED_TRACE("stops at question " + std::to_string(firstStop));
            int asked = 0;
            DescriptorDecode stopped;
            std::uint64_t read = 0;
            {
                QXAbortScope stopping([&] { return ++asked >= firstStop; });
                const ReadCount count;
                stopped = DecodeThroughDescriptor(file);
                read = count.Bytes();
            }
            EXPECT_EQ(stopped.outcome, QXWorkOutcome::Stopped);
            EXPECT_EQ(stopped.width, 0);
            EXPECT_TRUE(stopped.rgba.empty());
            EXPECT_EQ(asked, firstStop) << "asked again after the stop";
            EXPECT_LE(read, (firstStop - 1) * kBlock + 64) << "bytes read";
        }
        int asked = 0;
        QXAbortScope never([&] { return ++asked < 0; });
        EXPECT_EQ(DecodeThroughDescriptor(file).outcome, QXWorkOutcome::Done);
        EXPECT_EQ(std::size_t(asked), (bytes.size() + kBlock - 1) / kBlock) << "asked before each block";
    }
}

// The decoder reads the file only up to the size it is given, a PNG only
// up to its IEND chunk and a BMP up to its last row. When it ends, it looks
// at the file again: one that is no longer that size gives Failed (the size
// given was not the file's, or the file changed since it was opened), and so
// does one that ends before it.
TEST(PixbufDecoderStill, NoReadGoesPastTheSizeGiven) {
    WarmUpGdkPixbuf();
    QXTestFolder folder;
    Png noise = Rgb(300, 200);
    noise.sample = Noise();
    const std::string png = noise.Bytes();
    const std::string bmp = Bmp(300, 200).Noisy().Bytes();
    const std::string after(3 * kBlock, 'z');
    const auto blocksOf = [](std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; };
    struct Case {
        const char* what;
        std::string picture;
        std::uint64_t size;
        QXWorkOutcome outcome;
        std::uint64_t mostRead;
    };
    // clang-format off
    const Case cases[] = {
        {"PNG, the size of the file", png, png.size() + after.size(), QXWorkOutcome::Done, blocksOf(png.size())},
        {"PNG, a size beyond the file", png, png.size() + after.size() + 5000, QXWorkOutcome::Failed, blocksOf(png.size())},
        {"PNG, the size of the picture before the rest", png, png.size(), QXWorkOutcome::Failed, png.size()},
        {"PNG, a size short of its IEND chunk", png, png.size() - 1, QXWorkOutcome::Failed, png.size() - 1},
        {"PNG, a size inside its image data", png, png.size() / 2, QXWorkOutcome::Failed, png.size() / 2},
        {"PNG, a size of one byte", png, 1, QXWorkOutcome::Failed, 1},
        {"PNG, a size of none", png, 0, QXWorkOutcome::Failed, 0},
        {"PNG, a size beyond the bound of picture files", png, (std::uint64_t{1} << 30) + 1, QXWorkOutcome::Failed, 0},
        {"BMP, the size of the file", bmp, bmp.size() + after.size(), QXWorkOutcome::Done, bmp.size() + after.size()},
        {"BMP, a size beyond the file", bmp, bmp.size() + after.size() + 5000, QXWorkOutcome::Failed, bmp.size() + after.size()},
        {"BMP, the size of the picture before the rest", bmp, bmp.size(), QXWorkOutcome::Failed, bmp.size()},
        {"BMP, a size a byte short", bmp, bmp.size() - 1, QXWorkOutcome::Failed, bmp.size() - 1},
        {"BMP, a size inside its pixels", bmp, bmp.size() / 3, QXWorkOutcome::Failed, bmp.size() / 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Write("case", c.picture + after).GetPath().native();
        const ReadCount count;
        const DescriptorDecode decoded = DecodeThroughDescriptor(file, c.size);
        const std::uint64_t read = count.Bytes();
        EXPECT_EQ(decoded.outcome, c.outcome);
        EXPECT_LE(read, c.mostRead + 64);
        if (c.outcome == QXWorkOutcome::Done) {
            const DescriptorDecode alone =
                DecodeThroughDescriptor(folder.Write("alone", c.picture).GetPath().native());
            EXPECT_EQ(alone.outcome, QXWorkOutcome::Done);
            EXPECT_TRUE(decoded.rgba == alone.rgba);
        } else {
            EXPECT_TRUE(decoded.rgba.empty());
        }
    }
}

// A file that grows or shrinks while it is decoded (a photo still being
// copied in, or written over) gives Failed: the decoder finds it another size
// when its reading reaches the size the file had when it was opened, or
// finds it ending before.
TEST(PixbufDecoderStill, AFileThatChangesSizeWhileReadFails) {
    QXTestFolder folder;
    Png noise = Rgb(400, 300);
    noise.sample = Noise();
    const std::pair<const char*, std::string> pictures[] = {
        {"PNG", noise.Bytes()},
        {"BMP", Bmp(400, 300).Noisy().Bytes()},
    };
    const std::pair<const char*, std::function<void(const std::string&, std::size_t)>> changes[] = {
        {"unchanged", [](const std::string&, std::size_t) {}},
        {"grown", [](const std::string& file, std::size_t) { std::ofstream(file, std::ios::app) << "more"; }},
        {"shrunk", [](const std::string& file,
                      std::size_t bytes) { ASSERT_EQ(::truncate(file.c_str(), off_t(bytes / 2)), 0); }},
    };
    for (const auto& [what, bytes] : pictures) {
        for (const auto& [how, change] : changes) {
            SCOPED_TRACE(std::string(what) + ", " + how);
            const std::string file = folder.Write("case", bytes).GetPath().native();
            int asked = 0;
            QXAbortScope changing([&, bytes = bytes, change = change] {
                if (++asked == 2)
                    change(file, bytes.size()); // after the first block
                return false;
            });
            EXPECT_EQ(DecodeThroughDescriptor(file).outcome,
                      std::string(how) == "unchanged" ? QXWorkOutcome::Done : QXWorkOutcome::Failed);
        }
    }
}

// A descriptor of anything but a regular file gives Failed before a byte is
// read or the abort scope is asked: a FIFO (whose reads would take another's
// bytes, or wait) and a folder. Its name gives false, without waiting (also
// a FIFO without a writer).
TEST(PixbufDecoderStill, AFifoOrAFolderFailsAtOnce) {
    QXTestFolder folder;
    const std::string fifo = folder.Root() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const int fifoFd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifoFd, 0);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string png = Rgb(4, 4).Bytes();
    ASSERT_EQ(::write(writer, png.data(), png.size()), static_cast<ssize_t>(png.size()));
    const int folderFd = ::open(folder.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    for (const auto& [what, fd] : {std::pair{"FIFO", fifoFd}, {"folder", folderFd}, {"no descriptor", -1}}) {
        SCOPED_TRACE(what);
        int asked = 0;
        QXAbortScope scope([&] { return ++asked < 0; });
        int width = 7, height = 7;
        std::vector<std::uint8_t> rgba(4, 1);
        const ReadCount count;
        EXPECT_EQ(platform::DecodeFirstFrame(fd, 4096, width, height, rgba), QXWorkOutcome::Failed);
        EXPECT_LE(count.Bytes(), 64u);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(rgba.empty());
        EXPECT_EQ(platform::DecodeWithGdkPixbuf(fd, 4096, width, height, rgba), QXWorkOutcome::Failed);
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::string lonely = folder.Root() + "/fifo-without-writer";
    ASSERT_EQ(::mkfifo(lonely.c_str(), 0600), 0) << std::strerror(errno);
    for (const std::string& name : {fifo, lonely, folder.Root()}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::DecodeFirstFrame(name, width, height, rgba));
        EXPECT_FALSE(platform::DecodeWithGdkPixbuf(name, width, height, rgba));
    }
    char left[64];
    EXPECT_EQ(::read(fifoFd, left, sizeof left), static_cast<ssize_t>(sizeof left))
        << "the FIFO's bytes stay";
    ::close(writer);
    ::close(fifoFd);
    ::close(folderFd);
}
