/*
 * Checks the picture header readers against byte strings put together by hand, so that an expected
 * size or refusal can be traced to its bytes. The byte-order helpers feed the PNG, GIF, BMP and
 * JPEG builders, whose strings are read as memory streams, or from a test folder where opening a
 * path matters. JPEGs from the test data add real headers. The last tests build GIFs frame by
 * frame and check the walk over their blocks against the size bound and a QXAbortScope.
 */
#include "framework/core/QXImageSize.h"

#include "framework/core/QXAbortScope.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXCraftedJpeg.h"
#include "framework/core/testing/QXTestFolder.h"

namespace {

// High byte first, as PNG and JPEG store numbers: 640 is 0x0280 and gives 02 80.
std::string BE16(std::uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string BE32(std::uint32_t v) {
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}
std::string LE16(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
// A negative size cast to unsigned keeps its two's complement bits: -45 is 0xFFFFFFD3 and gives D3
// FF FF FF.
std::string LE32(std::uint32_t v) {
    return LE16(v & 0xFFFF) + LE16(v >> 16);
}

// Signature (8 bytes), chunk length (4) and "IHDR" (4) put the width at offset 16 and the height
// at 20. "CRC!" only fills the checksum's place; the size reader stops before it.
std::string PNG(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + BE32(13) + "IHDR" + BE32(width) + BE32(height) +
           std::string("\x08\x02\x00\x00\x00", 5) + "CRC!" + BE32(0) + "IEND" + "CRC!";
}

// F7 announces a table of 256 colours that does not follow; ReadGIFSize reads 10 bytes and never
// looks for it. The explicit length keeps the two zero bytes, at which a plain literal would end.
std::string GIF(const char* version, std::uint32_t width, std::uint32_t height) {
    return std::string(version) + LE16(width) + LE16(height) + std::string("\xF7\x00\x00", 3);
}

// A bitmap file header and a bitmap header of `headerSize` bytes.
std::string BMP(std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
    std::string header = LE32(headerSize);
    // The core header has 16-bit sizes, the others 32-bit ones. Those write 16 bytes before the
    // padding, so a size of 40 adds 24 zeros, while a size of 8 is only a claim.
    if (headerSize == 12)
        header += LE16(static_cast<std::uint32_t>(width)) + LE16(static_cast<std::uint32_t>(height)) +
                  LE16(1) + LE16(24);
    else
        header += LE32(static_cast<std::uint32_t>(width)) + LE32(static_cast<std::uint32_t>(height)) +
                  LE16(1) + LE16(24) + std::string(headerSize > 16 ? headerSize - 16 : 0, '\0');
    std::string pixels(16, '\x7F');
    return "BM" + LE32(static_cast<std::uint32_t>(14 + header.size() + pixels.size())) + LE32(0) +
           LE32(static_cast<std::uint32_t>(14 + header.size())) + header + pixels;
}

// The length counts its own two bytes but not the marker, hence the + 2: a body of 14 bytes gives
// 00 10.
std::string Segment(std::uint8_t marker, const std::string& body) {
    // Braces make a string of these two characters; parentheses would take the first as a repeat
    // count.
    return std::string{'\xFF', static_cast<char>(marker)} +
           BE16(static_cast<std::uint32_t>(body.size() + 2)) + body;
}

// A JPEG with an EXIF segment before a frame header of the given marker.
std::string JPEG(std::uint8_t frameMarker, std::uint32_t width, std::uint32_t height) {
    // The height comes before the width. These 9 bytes give a length field of 00 0B.
    std::string frame = std::string("\x08") + BE16(height) + BE16(width) + std::string("\x01\x01\x11\x00", 4);
    // The EXIF segment takes 18 bytes and the DQT segment 69, so the frame's marker stands at 2 +
    // 18 + 69 = 89. With C4 or CC there, the walk skips that segment too and ends at the EOI.
    return std::string("\xFF\xD8", 2) + Segment(0xE1, std::string("Exif\0\0MM\0\x2A\0\0\0\x08", 14)) +
           Segment(0xDB, std::string(65, '\x01')) + Segment(frameMarker, frame) + std::string("\xFF\xD9", 2);
}

struct Probe {
    bool ok;
    std::uint32_t width;
    std::uint32_t height;
};
Probe ProbeBytes(const std::string& bytes) {
    std::istringstream stream(bytes);
    // The sizes start at 77, so a refusal that left them untouched would show against the expected
    // 0.
    Probe probe{false, 77, 77};
    probe.ok = GetImageSizeFromStream(stream, probe.width, probe.height);
    return probe;
}

TEST(QXImageSizeTest, DetectImageType) {
    struct Case {
        std::string bytes;
        QXImageType type;
    };
    // FF D8 without a third FF is no JPEG. Two bytes decide for BMP, but the stream must still
    // hold four, hence the zeros after "BM".
    const Case cases[] = {
        {JPEG(0xC0, 1, 1), QXImageType::JPEG},
        {"GIF89a", QXImageType::GIF},
        {PNG(1, 1), QXImageType::PNG},
        {std::string("BM\0\0", 4), QXImageType::BMP},
        {std::string("\xFF\xD8\xFE\x00", 4), QXImageType::Unknown},
        {"RIFF....WEBP", QXImageType::Unknown},
        {"<html>", QXImageType::Unknown},
        {"GIF", QXImageType::Unknown}, // shorter than 4 bytes
        {"", QXImageType::Unknown},
    };
    for (const Case& c : cases) {
        std::istringstream stream(c.bytes);
        QXImageType type = QXImageType::BMP;
        EXPECT_TRUE(DetectImageType(stream, type)) << c.bytes;
        EXPECT_EQ(type, c.type) << c.bytes;
        // A shorter stream is left at its end, where its length was measured, so the position is
        // checked from four bytes on.
        if (c.bytes.size() >= 4) {
            EXPECT_EQ(stream.tellg(), 0) << c.bytes;
        }
    }
    std::istringstream failed(PNG(1, 1));
    // The bytes are a good PNG, so the failbit alone causes the refusal. DetectImageType returns
    // before its clear(), so the bit is still set for GetImageSizeFromStream below.
    failed.setstate(std::ios::failbit);
    QXImageType type = QXImageType::PNG;
    EXPECT_FALSE(DetectImageType(failed, type));
    EXPECT_EQ(type, QXImageType::Unknown);
    std::uint32_t width = 5, height = 5;
    EXPECT_FALSE(GetImageSizeFromStream(failed, width, height));
    EXPECT_EQ(width + height, 0u);
}

TEST(QXImageSizeTest, SizesFromHeaders) {
    struct Case {
        std::string name;
        std::string bytes;
        Probe expected;
    };
    // After a segment length of zero or one nothing is skipped, so the next marker found is the
    // SOI of the whole JPEG appended, and that ends the walk. The rows that drop this SOI with
    // substr(2) test something else. The PNG of 0xFFFFFFFF by 0x80000000 succeeds because this
    // reader reports sizes without applying the decodable bound.
    const std::vector<Case> cases = {
        {"PNG", PNG(4000, 3000), {true, 4000, 3000}},
        {"PNG with the largest sizes", PNG(0xFFFFFFFF, 0x80000000), {true, 0xFFFFFFFF, 0x80000000}},
        {"PNG whose first chunk is not IHDR",
         [] {
             std::string png = PNG(10, 10);
             png.replace(12, 4, "gAMA");
             return png;
         }(),
         {false, 0, 0}},
        {"PNG whose header chunk is not 13 bytes",
         [] {
             std::string png = PNG(10, 10);
             // Offset 11 is the low byte of the big-endian chunk length, so 13 becomes 14.
             png[11] = 14;
             return png;
         }(),
         {false, 0, 0}},
        {"GIF87a", GIF("GIF87a", 640, 480), {true, 640, 480}},
        {"GIF89a", GIF("GIF89a", 65535, 1), {true, 65535, 1}},
        {"GIF of another version", GIF("GIF88a", 640, 480), {false, 0, 0}},
        {"JPEG progressive after EXIF", JPEG(0xC2, 640, 480), {true, 640, 480}},
        {"JPEG baseline", JPEG(0xC0, 4000, 3000), {true, 4000, 3000}},
        // Every start-of-frame marker carries the size; C4 (DHT), C8 (JPG)
        // and CC (DAC) share the range but are no frame headers.
        {"JPEG extended sequential (SOF1)", JPEG(0xC1, 640, 480), {true, 640, 480}},
        {"JPEG lossless (SOF3)", JPEG(0xC3, 641, 481), {true, 641, 481}},
        {"JPEG differential sequential (SOF5)", JPEG(0xC5, 642, 482), {true, 642, 482}},
        {"JPEG differential progressive (SOF6)", JPEG(0xC6, 643, 483), {true, 643, 483}},
        {"JPEG differential lossless (SOF7)", JPEG(0xC7, 644, 484), {true, 644, 484}},
        {"JPEG arithmetic sequential (SOF9)", JPEG(0xC9, 645, 485), {true, 645, 485}},
        {"JPEG arithmetic progressive (SOF10)", JPEG(0xCA, 646, 486), {true, 646, 486}},
        {"JPEG arithmetic lossless (SOF11)", JPEG(0xCB, 647, 487), {true, 647, 487}},
        {"JPEG arithmetic differential (SOF13)", JPEG(0xCD, 648, 488), {true, 648, 488}},
        {"JPEG arithmetic differential progressive (SOF14)", JPEG(0xCE, 649, 489), {true, 649, 489}},
        {"JPEG arithmetic differential lossless (SOF15)", JPEG(0xCF, 650, 490), {true, 650, 490}},
        {"JPEG with only a Huffman table (C4)", JPEG(0xC4, 640, 480), {false, 0, 0}},
        {"JPEG with only a JPG extension marker (C8)", JPEG(0xC8, 640, 480), {false, 0, 0}},
        {"JPEG with only an arithmetic conditioning table (CC)", JPEG(0xCC, 640, 480), {false, 0, 0}},
        {"JPEG whose Huffman table comes before its SOF1",
         std::string("\xFF\xD8", 2) + Segment(0xC4, std::string(20, '\xC1')) + JPEG(0xC1, 320, 240).substr(2),
         {true, 320, 240}},
        {"JPEG with a zero segment length",
         std::string("\xFF\xD8\xFF\xE0\x00\x00", 6) + JPEG(0xC0, 1, 1),
         {false, 0, 0}},
        {"JPEG with a segment length of one",
         std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + JPEG(0xC0, 1, 1),
         {false, 0, 0}},
        {"JPEG whose segment runs past the end",
         std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6) + "short",
         {false, 0, 0}},
        {"JPEG with data where a marker belongs",
         std::string("\xFF\xD8\xFF\xE0\x00\x02\x12\x34", 8),
         {false, 0, 0}},
        // The markers walked as libjpeg walks them, so that the frame found
        // is the one it decodes.
        {"JPEG with fill bytes before its markers",
         std::string("\xFF\xD8\xFF\xFF", 4) + JPEG(0xC2, 640, 480).substr(2),
         {true, 640, 480}},
        {"JPEG with fill bytes before its frame header",
         [] {
             std::string jpeg = JPEG(0xC0, 640, 480);
             // The extra bytes go before the marker's own FF, so NextJPEGMarker has to pass four
             // FF bytes before it meets C0.
             return jpeg.insert(jpeg.find(std::string("\xFF\xC0", 2)), "\xFF\xFF\xFF");
         }(),
         {true, 640, 480}},
        {"JPEG with TEM, RST0 and RST7 before its frame header",
         std::string("\xFF\xD8\xFF\x01\xFF\xD0\xFF\xD7", 8) + JPEG(0xC0, 641, 481).substr(2),
         {true, 641, 481}},
        {"JPEG with a stuffed zero and garbage between segments",
         std::string("\xFF\xD8\xFF\x00\x12\x34", 6) + JPEG(0xC0, 642, 482).substr(2),
         {true, 642, 482}},
        {"JPEG hiding a frame header in APP1 behind a fill byte",
         qxtesting::JpegHidingAFrame("\xFF", JPEG(0xC0, 32000, 32000), 16, 16),
         {true, 32000, 32000}},
        {"JPEG hiding a frame header in APP1 behind TEM",
         qxtesting::JpegHidingAFrame(std::string("\xFF\x01", 2), JPEG(0xC2, 32000, 32000), 16, 16),
         {true, 32000, 32000}},
        {"JPEG hiding a frame header in APP1 behind RST0",
         qxtesting::JpegHidingAFrame(std::string("\xFF\xD0", 2), JPEG(0xC0, 32000, 32000), 16, 16),
         {true, 32000, 32000}},
        {"JPEG hiding a frame header in APP1 behind a stuffed zero",
         qxtesting::JpegHidingAFrame(std::string("\xFF\x00", 2), JPEG(0xC2, 32000, 32000), 16, 16),
         {true, 32000, 32000}},
        {"JPEG whose image ends before a frame header",
         std::string("\xFF\xD8\xFF\xD9\x00\x0B", 6) + JPEG(0xC0, 1, 1).substr(2),
         {false, 0, 0}},
        {"JPEG whose scan starts before a frame header",
         std::string("\xFF\xD8", 2) + Segment(0xDA, std::string(10, '\0')) + JPEG(0xC0, 1, 1).substr(2),
         {false, 0, 0}},
        {"JPEG with a marker libjpeg does not know",
         std::string("\xFF\xD8", 2) + Segment(0xF0, std::string(4, '\0')) + JPEG(0xC0, 1, 1).substr(2),
         {false, 0, 0}},
        {"BMP bottom-up", BMP(40, 123, 45), {true, 123, 45}},
        {"BMP top-down", BMP(40, 123, -45), {true, 123, 45}},
        {"BMP with a version 5 header", BMP(124, 1920, -1080), {true, 1920, 1080}},
        {"BMP with an OS/2 core header", BMP(12, 7, 9), {true, 7, 9}},
        {"BMP with a negative width", BMP(40, -5, 5), {false, 0, 0}},
        {"BMP with a zero height", BMP(40, 5, 0), {false, 0, 0}},
        {"BMP with the most negative height", BMP(40, 5, INT32_MIN), {false, 0, 0}},
        {"BMP with an unknown header size", BMP(8, 5, 5), {false, 0, 0}},
        {"HTML page", "<!DOCTYPE html><html></html>", {false, 0, 0}},
        {"three bytes", "GIF", {false, 0, 0}},
    };
    for (const Case& c : cases) {
        Probe probe = ProbeBytes(c.bytes);
        EXPECT_EQ(probe.ok, c.expected.ok) << c.name;
        EXPECT_EQ(probe.width, c.expected.width) << c.name;
        EXPECT_EQ(probe.height, c.expected.height) << c.name;
    }
}

// Cuts each file at every length below its own and expects success exactly from `needed` on: a PNG
// fails at 23 bytes and passes at 24.
TEST(QXImageSizeTest, TruncatedFilesFailUntilTheHeaderIsWhole) {
    struct Case {
        std::string name;
        std::string bytes;
        size_t needed; // bytes up to the end of the size fields
    };
    const std::string jpeg = JPEG(0xC2, 640, 480);
    // A BMP needs 14 bytes of file header, 4 of header size and 8 or 4 of sizes: 26 or 22. The
    // JPEG's + 9 covers marker (2), length (2), precision (1), height (2) and width (2): 89 + 9 =
    // 98.
    const std::vector<Case> cases = {
        {"PNG", PNG(10, 20), 24},
        {"GIF", GIF("GIF89a", 10, 20), 10},
        {"BMP", BMP(40, 10, -20), 26},
        {"BMP core", BMP(12, 10, 20), 22},
        {"JPEG", jpeg, jpeg.find(std::string("\xFF\xC2", 2)) + 9},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ProbeBytes(c.bytes).ok) << c.name;
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            Probe probe = ProbeBytes(c.bytes.substr(0, length));
            EXPECT_EQ(probe.ok, length >= c.needed) << c.name << " cut at " << length;
            if (!probe.ok) {
                // A cut between width and height must not leave half a size behind.
                EXPECT_EQ(probe.width + probe.height, 0u) << c.name << " cut at " << length;
            }
        }
    }
}

// Goes through GetImageSize, whose walk returns at the frame header and so does not reach the
// damage.
TEST(QXImageSizeTest, RealJPEGs) {
    // Real camera files, and damaged ones whose damage lies in their
    // picture data, after the frame header.
    struct Case {
        const char* file;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"camera/Canon_40D.jpg", 100, 68},       {"camera/Fujifilm_FinePix_E500.jpg", 59, 100},
        {"camera/Kodak_CX7530.jpg", 100, 78},    {"camera/Nikon_D70.jpg", 100, 66},
        {"camera/Olympus_C8080WZ.jpg", 100, 72}, {"camera/Panasonic_DMC-FZ30.jpg", 100, 75},
        {"camera/Pentax_K10D.jpg", 100, 72},     {"invalid/corrupted.jpg", 3648, 2736},
        {"invalid/image00971.jpg", 636, 227},    {"invalid/image01088.jpg", 425, 120},
        {"invalid/image01137.jpg", 88, 64},      {"invalid/image01551.jpg", 61, 58},
        {"invalid/image01713.jpg", 49, 500},     {"invalid/image01980.jpg", 284, 25},
        {"invalid/image02206.jpg", 65, 65},
    };
    for (const Case& c : cases) {
        LQXPath path(ToWide(GLIMMERBOX_TESTDATA_DIR "/exif/"));
        path.Append(ToWide(c.file));
        std::uint32_t width = 0, height = 0;
        EXPECT_TRUE(GetImageSize(path, width, height)) << c.file;
        EXPECT_EQ(width, c.width) << c.file;
        EXPECT_EQ(height, c.height) << c.file;
    }
}

class QXImageSizeFileTest : public ::testing::Test {
protected:
    QXTestFolder m_folder;
};

TEST_F(QXImageSizeFileTest, FilesWrittenHere) {
    struct Case {
        const char* name;
        std::string bytes;
        Probe expected;
    };
    // The cut PNG ends right after its width, and the cut BMP inside its height, which lies at
    // offsets 22 to 25. Both must still give two zeros.
    const Case cases[] = {
        {"a.png", PNG(800, 600), {true, 800, 600}},
        {"a.gif", GIF("GIF87a", 640, 480), {true, 640, 480}},
        {"top-down.bmp", BMP(40, 31, -17), {true, 31, 17}},
        {"bottom-up.bmp", BMP(40, 31, 17), {true, 31, 17}},
        {"cut.png", PNG(800, 600).substr(0, 20), {false, 0, 0}},
        {"cut.bmp", BMP(40, 31, -17).substr(0, 24), {false, 0, 0}},
        {"empty.jpg", "", {false, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint32_t width = 9, height = 9;
        EXPECT_EQ(GetImageSize(m_folder.Write(c.name, c.bytes), width, height), c.expected.ok) << c.name;
        EXPECT_EQ(width, c.expected.width) << c.name;
        EXPECT_EQ(height, c.expected.height) << c.name;
    }
    std::uint32_t width = 9, height = 9;
    EXPECT_FALSE(GetImageSize(m_folder.Path("missing.png"), width, height));
    EXPECT_EQ(width + height, 0u);
    EXPECT_FALSE(GetImageSize(m_folder.Path(""), width, height)); // a folder
    // Asserted, because a FIFO that was never made would be refused as a missing file and the last
    // check would prove nothing.
    ASSERT_EQ(::mkfifo((m_folder.Root() + "/fifo.png").c_str(), 0600), 0);
    // Looked at on another thread: an open that waited for a writer would
    // hold it, and the test would tell rather than hang.
    const LQXPath fifo = m_folder.Path("fifo.png");
    // std::launch::async forces a separate thread; a deferred call would run only inside get().
    // The path is captured by value, so the thread works on its own copy.
    auto looked = std::async(std::launch::async, [fifo] {
        std::uint32_t fifoWidth = 9, fifoHeight = 9;
        return GetImageSize(fifo, fifoWidth, fifoHeight);
    });
    if (looked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // The future's destructor waits for the thread, so leaving through FAIL with the open
        // still blocked would hang the test after all.
        std::ofstream writer(fifo.GetPath()); // lets a waiting open go
        FAIL() << "the look at a FIFO waits for a writer";
    }
    EXPECT_FALSE(looked.get()); // never waits for a writer
}

} // namespace

namespace {

// A GIF of a screen and frames of the given sizes; each frame after a
// graphic control extension, the second with a local colour table.
std::string GifWithFrames(std::uint32_t screenWidth, std::uint32_t screenHeight,
                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& frames) {
    // Flag byte 80 announces two colours, 3 << 1 = 6 bytes, so 13 + 6 = 19 bytes stand before the
    // first frame. The tests below cut at that number.
    std::string gif = "GIF89a" + LE16(screenWidth) + LE16(screenHeight) + std::string("\x80\x00\x00", 3) +
                      std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        // The local table adds 6 bytes: this frame takes 29, the others 23. A walk that did not
        // skip it would take colours for the code size and block lengths.
        const bool local = i == 1;
        gif += std::string("\x2C\x00\x00\x00\x00", 5) + LE16(frames[i].first) + LE16(frames[i].second) +
               static_cast<char>(local ? 0x80 : 0x00);
        if (local)
            gif += std::string("\x10\x20\x30\x40\x50\x60", 6);
        gif += std::string("\x02\x02\x44\x01\x00", 5);
    }
    return gif + ";";
}

} // namespace

TEST(QXImageSizeTest, GifFramesAreCheckedAgainstTheDecodableBound) {
    const std::string twoFrames = GifWithFrames(640, 480, {{640, 480}, {320, 240}});
    // 60000 x 60000 keeps both sides under 65,535 but has 3.6 billion pixels; 40000 x 5000 is
    // exactly the 200 million allowed. Cutting 8 bytes removes the trailer, the 5 data bytes and 2
    // bytes of the local colour table; the second frame's descriptor was already read and its size
    // accepted, so the result is still true. The last row is longer than the 13-byte header, so
    // its letters refuse it, not its length.
    const struct {
        const char* name;
        std::string bytes;
        bool decodable;
    } cases[] = {
        {"frames within the screen", twoFrames, true},
        {"a frame far larger than its screen", GifWithFrames(10, 10, {{60000, 60000}}), false},
        {"a later frame past the bound", GifWithFrames(640, 480, {{640, 480}, {20000, 20000}}), false},
        {"a frame of no width", GifWithFrames(640, 480, {{0, 480}}), false},
        {"a panorama's frame at the bound", GifWithFrames(40000, 5000, {{40000, 5000}}), true},
        {"cut inside the second frame", twoFrames.substr(0, twoFrames.size() - 8), true},
        {"no frame", GifWithFrames(640, 480, {}), true},
        {"a comment before the frame",
         GifWithFrames(640, 480, {}).substr(0, 19) +
             std::string("\x21\xFE\x03"
                         "abc"
                         "\x00",
                         7) +
             GifWithFrames(640, 480, {{640, 480}}).substr(19),
         true},
        {"not a GIF", "\x89PNG\r\n\x1A\n and more bytes", false},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.bytes);
        EXPECT_EQ(AreGifFramesDecodable(stream), c.decodable) << c.name;
    }
    EXPECT_TRUE(IsDecodablePictureSize(40000, 5000));
    EXPECT_FALSE(IsDecodablePictureSize(40000, 5001));
}

// Work stopped while it walks the frames of a long GIF does not read on: a
// QXAbortScope that asks to abort from its second question on ends the walk
// as refused, for many small frames and for one frame of many data blocks.
TEST(QXImageSizeTest, AStoppedWalkOfGifFramesEndsRefused) {
    std::string manyFrames = GifWithFrames(1, 1, {}).substr(0, 19);
    // A frame without a local table costs the walk 6 steps: two blocks, each with two sub-block
    // lengths, the zero included. The scope is thus asked at step 1024, in frame 171, and at 2048,
    // in frame 342.
    const std::string frame = GifWithFrames(1, 1, {{1, 1}}).substr(19, 23);
    for (int i = 0; i < 200000; ++i)
        manyFrames += frame;
    manyFrames += ';';
    std::string manyBlocks = GifWithFrames(1, 1, {}).substr(0, 19) +
                             std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02", 11);
    // Each block is a length of 1 and one data byte. These steps are counted inside SkipSubBlocks,
    // so the stop must come out through its `aborted` flag; taken for a cut stream, it would count
    // as decodable.
    for (int i = 0; i < 100000; ++i)
        manyBlocks += std::string("\x01\x00", 2);
    manyBlocks += std::string("\x00;", 2);
    for (const auto& [what, bytes] :
         {std::pair{"200,000 frames", manyFrames}, {"100,000 blocks", manyBlocks}}) {
        SCOPED_TRACE(what);
        // Walked before the scope exists: the bytes themselves are decodable, so the refusal below
        // comes from the stop alone.
        std::istringstream whole(bytes);
        EXPECT_TRUE(AreGifFramesDecodable(whole)) << "walked to its end without a scope";
        int asked = 0;
        // The first question is answered no and the second yes, so the walk passes step 1024 and
        // stops at 2048.
        QXAbortScope stopping([&] { return ++asked > 1; });
        std::istringstream stopped(bytes);
        EXPECT_FALSE(AreGifFramesDecodable(stopped));
        // Walking on to the end would ask 1171 times for the frames and 97 times for the blocks.
        EXPECT_EQ(asked, 2) << "asked again after the stop";
    }
}
