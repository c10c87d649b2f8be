// The first frame of a GIF, read with giflib up to its first image, is the
// picture gdk-pixbuf's whole-animation loader shows as the animation's
// still: for a table of GIFs that use the format's corners (local and
// global colour tables, interlacing, transparency, frames smaller than the
// screen, beside it or off it, indexes past the table), both decoders give
// the same pixels, and refuse the same broken files, printing nothing
// (gdk-pixbuf's GIF loader logs for some of them). An animation's later
// frames are never read: 200,000 of them change nothing. A frame cut short
// touches the memory of the rows it drew, not its whole canvas. Through a
// descriptor, a GIF is read no further than the size given, and a stopped
// decode reads at most one block.

#include "platform/PixbufDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXWorkOutcome.h"
#include "framework/core/testing/QXTestFolder.h"
#include "platform/testing/PictureDescriptors.h"

#include <gif_lib.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct Rgb {
    std::uint8_t red, green, blue;
};

// GIFs written by giflib's own encoder, into memory.
class GifWriter {
public:
    GifWriter(int width, int height, const std::vector<Rgb>& globalColours) {
        int error = 0;
        m_gif = EGifOpen(&m_bytes, Append, &error);
        EXPECT_TRUE(m_gif) << error;
        ColorMapObject* map = globalColours.empty() ? nullptr : Map(globalColours);
        EXPECT_EQ(EGifPutScreenDesc(m_gif, width, height, 8, 0, map), GIF_OK);
        GifFreeMapObject(map);
    }
    ~GifWriter() { EXPECT_FALSE(m_gif) << "Bytes() not called"; }

    // A graphic control extension; transparent -1 for none.
    GifWriter& Control(int transparent) {
        const GifByteType block[4] = {static_cast<GifByteType>(transparent >= 0 ? 0x01 : 0x00), 10, 0,
                                      static_cast<GifByteType>(transparent >= 0 ? transparent : 0)};
        EXPECT_EQ(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, block), GIF_OK);
        return *this;
    }
    GifWriter& Comment(const std::string& text) {
        EXPECT_EQ(EGifPutComment(m_gif, text.c_str()), GIF_OK);
        return *this;
    }
    // A frame whose pixel (x, y) has the index `index(x, y)`, its rows
    // written in the file's order (interlaced: the four passes).
    GifWriter& Frame(int left, int top, int width, int height, const std::function<int(int, int)>& index,
                     bool interlace = false, const std::vector<Rgb>& localColours = {}) {
        ColorMapObject* map = localColours.empty() ? nullptr : Map(localColours);
        EXPECT_EQ(EGifPutImageDesc(m_gif, left, top, width, height, interlace, map), GIF_OK);
        GifFreeMapObject(map);
        std::vector<int> rows;
        if (interlace) {
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < height; ++y)
                rows.push_back(y);
        }
        std::vector<GifPixelType> line(std::size_t(width) + 1);
        for (int y : rows) {
            for (int x = 0; x < width; ++x)
                line[std::size_t(x)] = static_cast<GifPixelType>(index(x, y));
            EXPECT_EQ(EGifPutLine(m_gif, line.data(), width), GIF_OK);
        }
        return *this;
    }
    std::string Bytes() {
        int error = 0;
        EXPECT_EQ(EGifCloseFile(m_gif, &error), GIF_OK);
        m_gif = nullptr;
        return m_bytes;
    }

private:
    static int Append(GifFileType* gif, const GifByteType* bytes, int count) {
        static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
        return count;
    }
    static ColorMapObject* Map(const std::vector<Rgb>& colours) {
        std::vector<GifColorType> entries;
        for (const Rgb& c : colours)
            entries.push_back({c.red, c.green, c.blue});
        return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
    }

    std::string m_bytes;
    GifFileType* m_gif = nullptr;
};

const std::vector<Rgb> kFour = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {250, 250, 250}};
const std::vector<Rgb> kOther = {{10, 10, 10}, {120, 60, 0}, {0, 120, 60}, {60, 0, 120}};

int Stripes(int x, int y) {
    return (x / 2 + y) % 4;
}

// Indexes that LZW cannot shrink much: a GIF of many blocks.
int Noise(int x, int y) {
    std::uint32_t value = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    value ^= value >> 15;
    value *= 0x2C1B3C6Du;
    return int(value >> 24) & 3;
}

// A decoded picture, red-green-blue-alpha.
struct Picture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Picture AsGdkPixbufShowsIt(const std::string& file) {
    Picture picture;
    picture.ok = platform::DecodeWithGdkPixbuf(file, picture.width, picture.height, picture.rgba);
    return picture;
}

Picture AsDecoded(const std::string& file) {
    Picture picture;
    picture.ok = platform::DecodeFirstFrame(file, picture.width, picture.height, picture.rgba);
    return picture;
}

// The first pixel where two pictures differ, for the failure message.
std::string FirstDifference(const Picture& a, const Picture& b) {
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i]) {
            const std::size_t pixel = i / 4;
            return "pixel (" + std::to_string(pixel % std::size_t(std::max(1, a.width))) + ", " +
                   std::to_string(pixel / std::size_t(std::max(1, a.width))) + ") channel " +
                   std::to_string(i % 4) + ": " + std::to_string(a.rgba[i]) + " against " +
                   std::to_string(b.rgba[i]);
        }
    return "sizes " + std::to_string(a.rgba.size()) + " and " + std::to_string(b.rgba.size());
}

// The GIF with another logical screen: giflib's encoder writes no frame
// that leaves its screen, and decoders meet such files all the same.
std::string WithScreen(std::string gif, int width, int height) {
    gif[6] = static_cast<char>(width);
    gif[7] = static_cast<char>(width >> 8);
    gif[8] = static_cast<char>(height);
    gif[9] = static_cast<char>(height >> 8);
    return gif;
}

// The GIF without its global colour table (of four colours).
std::string WithoutGlobalTable(std::string gif) {
    gif[10] = static_cast<char>(gif[10] & 0x7F);
    return gif.erase(13, 12);
}

} // namespace

TEST(PixbufDecoder, TheFirstFrameOfAGifIsWhatGdkPixbufShowsAsItsStill) {
    QXTestFolder folder;
    const auto all = [](int, int) { return 1; };
    const std::string plain = GifWriter(20, 12, kFour).Frame(0, 0, 20, 12, Stripes).Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        bool decodes;
    };
    // clang-format off
    const Case cases[] = {
        {"one frame filling the screen", plain, true},
        {"a local colour table", GifWriter(20, 12, kFour).Frame(0, 0, 20, 12, Stripes, false, kOther).Bytes(), true},
        {"a local table without a global one", GifWriter(20, 12, {}).Frame(0, 0, 20, 12, Stripes, false, kOther).Bytes(), true},
        {"interlaced, 19 rows", GifWriter(9, 19, kFour).Frame(0, 0, 9, 19, Stripes, true).Bytes(), true},
        {"interlaced, 3 rows", GifWriter(9, 3, kFour).Frame(0, 0, 9, 3, Stripes, true).Bytes(), true},
        {"a transparent index", GifWriter(20, 12, kFour).Control(2).Frame(0, 0, 20, 12, Stripes).Bytes(), true},
        {"a control without transparency", GifWriter(20, 12, kFour).Control(-1).Frame(0, 0, 20, 12, Stripes).Bytes(), true},
        {"comments before the frame", GifWriter(20, 12, kFour).Comment("a").Control(3).Comment("b").Frame(0, 0, 20, 12, Stripes).Bytes(), true},
        {"a frame smaller than the screen, inside it", GifWriter(30, 20, kFour).Frame(5, 3, 10, 8, Stripes).Bytes(), true},
        {"a frame beyond the right and bottom edges", WithScreen(GifWriter(34, 23, kFour).Frame(24, 15, 10, 8, Stripes).Bytes(), 30, 20), true},
        {"a frame larger than the screen", WithScreen(GifWriter(16, 12, kFour).Frame(0, 0, 16, 12, Stripes, true).Bytes(), 10, 8), true},
        {"a frame wholly off the screen", WithScreen(GifWriter(46, 36, kFour).Frame(40, 30, 6, 6, all).Bytes(), 10, 8), true},
        {"a second frame, transparent at the first's place, is not shown",
         GifWriter(20, 12, kFour).Frame(0, 0, 20, 12, Stripes).Control(0).Frame(2, 2, 8, 8, all).Bytes(), true},
        {"the transparency of the second frame's control stays with it",
         GifWriter(20, 12, kFour).Frame(0, 0, 20, 12, Stripes).Control(1).Frame(0, 0, 20, 12, all).Bytes(), true},
        {"no colour table at all", WithoutGlobalTable(plain), false},
        {"no frame", GifWriter(20, 12, kFour).Comment("nothing").Bytes(), false},
        {"cut in the screen's colour table", plain.substr(0, 16), false},
        {"cut inside the frame's data", plain.substr(0, plain.size() - 12), false},
        {"cut before the frame's data", plain.substr(0, 35), false},
        {"an index past a two-colour table", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) +
         std::string("\x10\x20\x30\x40\x50\x60", 6) + std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) +
         std::string("\x02\x02\x5C\x01\x00;", 6), true},
        {"a frame of no width", GifWriter(6, 4, kFour).Frame(1, 1, 0, 3, all).Bytes(), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.Write("case.gif", c.bytes).GetPath().native();
        ::testing::internal::CaptureStderr();
        const Picture expected = AsGdkPixbufShowsIt(file);
        const Picture decoded = AsDecoded(file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(decoded.ok, c.decodes);
        EXPECT_EQ(expected.ok, c.decodes) << "gdk-pixbuf";
        EXPECT_EQ(decoded.width, expected.width);
        EXPECT_EQ(decoded.height, expected.height);
        EXPECT_TRUE(decoded.rgba == expected.rgba) << FirstDifference(decoded, expected);
    }
}

// Nothing after the first frame is read: an animation of 200,000 frames
// gives its first, and one whose bytes after the first frame are damaged
// too (which the whole-animation loader refuses).
TEST(PixbufDecoder, NothingAfterTheFirstFrameOfAGifIsRead) {
    QXTestFolder folder;
    const auto first = [](int x, int y) { return (x + y) % 3; };
    const std::string one = GifWriter(7, 5, kFour).Frame(0, 0, 7, 5, first).Bytes();
    const Picture expected = AsGdkPixbufShowsIt(folder.Write("one.gif", one).GetPath().native());
    ASSERT_TRUE(expected.ok);

    std::string many = one.substr(0, one.size() - 1); // the trailer goes to the end
    const std::string later =
        GifWriter(7, 5, kFour).Control(-1).Frame(0, 0, 7, 5, [](int, int) { return 3; }).Bytes();
    const std::string frame = later.substr(13 + 12, later.size() - 13 - 12 - 1);
    many.reserve(many.size() + frame.size() * 200000 + 1);
    for (int i = 0; i < 200000; ++i)
        many += frame;
    many += ';';
    // A 2 x 2 frame with an impossible code size and LZW bytes of nothing,
    // cut short.
    const std::string damaged = one.substr(0, one.size() - 1) +
                                std::string("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00\x0B\x07", 12) +
                                "garbage";
    for (const auto& [what, bytes] :
         {std::pair{"200,000 frames after it", many}, {"damaged bytes after it", damaged}}) {
        SCOPED_TRACE(what);
        const Picture decoded = AsDecoded(folder.Write("case.gif", bytes).GetPath().native());
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, 7);
        EXPECT_EQ(decoded.height, 5);
        EXPECT_TRUE(decoded.rgba == expected.rgba) << FirstDifference(decoded, expected);
    }
    EXPECT_FALSE(AsGdkPixbufShowsIt(folder.Path("case.gif").GetPath().native()).ok)
        << "the whole animation is refused for its damage";
}

// Work stopped while it decodes a GIF does not read on: a QXAbortScope that
// asks to abort from its second question on ends the decode without a
// picture, in a tall frame's rows and in the records and blocks before the
// first frame, however many.
TEST(PixbufDecoder, AGifDecodeStoppedByItsAbortScopeGivesNoPicture) {
    QXTestFolder folder;
    const auto all = [](int, int) { return 1; };
    GifWriter comments(8, 8, kFour);
    for (int i = 0; i < 300; ++i)
        comments.Comment("a");
    const std::pair<const char*, std::string> cases[] = {
        {"a frame of 2,000 rows", GifWriter(16, 2000, kFour).Frame(0, 0, 16, 2000, Stripes).Bytes()},
        {"300 comments before the frame", comments.Frame(0, 0, 8, 8, all).Bytes()},
        {"a comment of 400 blocks before the frame",
         GifWriter(8, 8, kFour).Comment(std::string(400 * 255, 'x')).Frame(0, 0, 8, 8, all).Bytes()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string file = folder.Write("case.gif", bytes).GetPath().native();
        EXPECT_TRUE(AsDecoded(file).ok) << "decoded without a scope";
        int asked = 0;
        QXAbortScope stopping([&] { return ++asked > 1; });
        const Picture stopped = AsDecoded(file);
        EXPECT_FALSE(stopped.ok);
        EXPECT_TRUE(stopped.rgba.empty());
        EXPECT_EQ(asked, 2) << "asked again after the stop";
    }
}

using platform::testing::TouchedMemory;

// A 16000 x 12000 GIF whose frame's data ends after its first 200 rows (a
// few kilobytes that declare a canvas of 732 MiB) gives no picture, and its
// decode touches the memory of the rows it drew, not the whole canvas. In
// the sanitizer build it touches some 195 MiB: the 12 MiB of rows and what
// the sanitizer writes of its shadow of the canvas, when the canvas comes
// and goes. Filling the canvas at the first row takes that to some
// 915 MiB (without the sanitizer: from the rows alone to the whole canvas).
// 400 MiB lies well clear of either, in both builds.
TEST(PixbufDecoder, AGifWhoseFrameEndsEarlyTouchesOnlyTheRowsItDrew) {
    constexpr int kWidth = 16000, kHeight = 12000, kRowsInFile = 200;
    std::string gif = GifWriter(kWidth, kHeight, kFour)
                          .Frame(0, 0, kWidth, kRowsInFile, [](int, int) { return 1; })
                          .Bytes();
    // The frame's descriptor follows the screen and its four colours; it
    // now declares the screen's height, for which the data is far too short.
    ASSERT_EQ(gif[25], ',');
    ASSERT_EQ(static_cast<std::uint8_t>(gif[32]) | static_cast<std::uint8_t>(gif[33]) << 8, kRowsInFile);
    gif[32] = static_cast<char>(kHeight & 0xFF);
    gif[33] = static_cast<char>(kHeight >> 8);
    QXTestFolder folder;
    const std::string file = folder.Write("cut.gif", gif).GetPath().native();

    Picture decoded;
    std::int64_t touchedMiB = 0;
    {
        TouchedMemory touched;
        decoded = AsDecoded(file);
        touchedMiB = touched.MiB();
    }
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(decoded.rgba.empty());
    // The rows drawn (12 MiB) are seen, at least in half: the count does
    // measure the decode.
    const std::int64_t rowsMiB = std::int64_t(kWidth) * kRowsInFile * 4 / (1024 * 1024);
    EXPECT_GE(touchedMiB, rowsMiB / 2);
    EXPECT_LE(touchedMiB, 400) << "of a canvas of " << std::int64_t(kWidth) * kHeight * 4 / (1024 * 1024)
                               << " MiB";
}

// Through a descriptor, the first frame is read no further than the size
// given: a GIF whose later frames lie past the first block is read one
// block; a size that ends inside the first frame, or at its end inside a
// longer file, gives Failed, and no byte past it is read.
TEST(PixbufDecoder, AGifIsReadNoFurtherThanTheSizeGiven) {
    QXTestFolder folder;
    const std::string one = GifWriter(20, 12, kFour).Frame(0, 0, 20, 12, Stripes).Bytes();
    const std::string two =
        GifWriter(20, 12, kFour).Frame(0, 0, 20, 12, Stripes).Frame(0, 0, 20, 12, Noise).Bytes();
    const std::string many =
        GifWriter(1000, 700, kFour).Frame(0, 0, 20, 12, Stripes).Frame(0, 0, 1000, 700, Noise).Bytes();
    const std::size_t firstEnd = one.size() - 1; // before the trailer
    ASSERT_EQ(two.substr(0, firstEnd), one.substr(0, firstEnd));
    constexpr std::uint64_t kBlock = 64 * 1024;
    ASSERT_GT(many.size(), 3 * kBlock);
    const Picture first = AsDecoded(folder.Write("one.gif", one).GetPath().native());
    ASSERT_TRUE(first.ok);
    const std::string small = folder.Write("two.gif", two).GetPath().native();
    const std::string large = folder.Write("many.gif", many).GetPath().native();
    // A prefix too short to tell a GIF goes to gdk-pixbuf, which reads its
    // list of loaders on its first use: the reads counted start after it.
    ASSERT_TRUE(AsGdkPixbufShowsIt(small).ok);
    struct Case {
        const char* what;
        const std::string& file;
        std::uint64_t size;
        QXWorkOutcome outcome;
        std::uint64_t mostRead;
    };
    const Case cases[] = {
        {"the size of a file of one block", small, two.size(), QXWorkOutcome::Done, two.size()},
        {"the size of a file of many blocks", large, many.size(), QXWorkOutcome::Done, kBlock},
        {"the end of the first frame", small, firstEnd, QXWorkOutcome::Failed, firstEnd},
        {"inside the first frame's end block", small, firstEnd - 1, QXWorkOutcome::Failed, firstEnd - 1},
        {"inside the first frame", small, firstEnd / 2, QXWorkOutcome::Failed, firstEnd / 2},
        {"inside the screen's colours", small, 14, QXWorkOutcome::Failed, 14},
        {"inside the signature", small, 3, QXWorkOutcome::Failed, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::testing::ReadCount count;
        const platform::testing::DescriptorDecode decoded =
            platform::testing::DecodeThroughDescriptor(c.file, c.size);
        EXPECT_LE(count.Bytes(), c.mostRead + 64);
        EXPECT_EQ(decoded.outcome, c.outcome);
        if (c.outcome == QXWorkOutcome::Done) {
            EXPECT_EQ(decoded.width, c.file == small ? 20 : 1000);
            EXPECT_TRUE(c.file != small || decoded.rgba == first.rgba);
        } else {
            EXPECT_EQ(decoded.width, 0);
            EXPECT_TRUE(decoded.rgba.empty());
        }
    }
}

// Through a descriptor, a stopped GIF decode reads at most one block (of
// 64 KiB): a scope that asks to abort at once stops it before a byte is
// read, one that asks from its second question on after the first block.
TEST(PixbufDecoder, AStoppedGifDecodeReadsAtMostOneBlock) {
    QXTestFolder folder;
    const std::string bytes = GifWriter(1000, 700, kFour).Frame(0, 0, 1000, 700, Noise).Bytes();
    constexpr std::uint64_t kBlock = 64 * 1024;
    ASSERT_GT(bytes.size(), 3 * kBlock);
    const std::string file = folder.Write("noise.gif", bytes).GetPath().native();
    EXPECT_EQ(platform::testing::DecodeThroughDescriptor(file).outcome, QXWorkOutcome::Done);
    for (const int firstStop : {1, 2}) {
        SCOPED_TRACE("stops at question " + std::to_string(firstStop));
        int asked = 0;
        QXAbortScope stopping([&] { return ++asked >= firstStop; });
        const platform::testing::ReadCount count;
        const platform::testing::DescriptorDecode stopped = platform::testing::DecodeThroughDescriptor(file);
        EXPECT_LE(count.Bytes(), std::uint64_t(firstStop - 1) * kBlock + 64);
        EXPECT_EQ(stopped.outcome, QXWorkOutcome::Stopped);
        EXPECT_TRUE(stopped.rgba.empty());
        EXPECT_EQ(asked, firstStop) << "asked again after the stop";
    }
}

// What gdk-pixbuf's GIF loader logs for a damaged GIF (a GLib critical, for
// a frame of no width) stays off stderr, and only that: the messages of the
// same log domain from another thread while it decodes, and from this one
// after, reach stderr as before.
TEST(PixbufDecoder, OnlyTheLoaderLogsOfADecodeStayOffStderr) {
    QXTestFolder folder;
    const std::string file =
        folder
            .Write("no-width.gif",
                   GifWriter(6, 4, kFour).Frame(1, 1, 0, 3, [](int, int) { return 1; }).Bytes())
            .GetPath()
            .native();
    ::testing::internal::CaptureStderr();
    std::atomic<bool> decoding{true};
    int refused = 0;
    std::thread decoder([&] {
        for (int i = 0; i < 100; ++i)
            refused += AsGdkPixbufShowsIt(file).ok ? 0 : 1;
        decoding = false;
    });
    int logged = 0;
    while (decoding) {
        g_log("GdkPixbuf", G_LOG_LEVEL_MESSAGE, "elsewhere");
        ++logged;
    }
    decoder.join();
    g_log("GdkPixbuf", G_LOG_LEVEL_MESSAGE, "after");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, 100);
    int seen = 0;
    for (std::size_t at = printed.find("elsewhere"); at != std::string::npos;
         at = printed.find("elsewhere", at + 1))
        ++seen;
    EXPECT_EQ(seen, logged);
    EXPECT_NE(printed.find("after"), std::string::npos);
    EXPECT_EQ(printed.find("CRITICAL"), std::string::npos) << printed.substr(0, 2000);
}
