// What a PNG may cost the libpng road of platform/PixbufDecoder.h (the RGBA
// and the blue-green-red decodes alike): its image data is read up to the
// last row and no further, however long its stream runs on; the chunks'
// stated lengths count only as far as the file holds them; a picture whose
// data cannot hold its rows is refused before its memory is touched; rows
// cut at the read limit are no picture; and what is read of its other
// chunks is bounded.

#include "platform/PixbufDecoder.h"

#include "framework/core/QXCrc32.h"
#include "framework/core/testing/QXTestFolder.h"
#include "platform/testing/PictureBytes.h"
#include "platform/testing/PictureDescriptors.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::testing::BigEndian;
using platform::testing::DecodeBgrThroughDescriptor;
using platform::testing::DecodeThroughDescriptor;
using platform::testing::DescriptorDecode;
using platform::testing::LittleEndian;
using platform::testing::ReadCount;
using platform::testing::TouchedMemory;

constexpr std::uint64_t kBlock = 64 * 1024;

std::string Chunk(const std::string& type, const std::string& data) {
    return platform::testing::PngChunk(type, data);
}

std::string Signature() {
    return std::string("\x89PNG\r\n\x1A\n", 8);
}

// An 8-bit RGB header of `width` x `height`, interlaced or not.
std::string Header(std::uint32_t width, std::uint32_t height, bool interlaced = false) {
    return Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x02\0\0", 4) +
                             std::string(1, interlaced ? '\1' : '\0'));
}

// Rows of noise (no filter), which deflate cannot shrink; of an interlaced
// picture, the rows of the seven passes of Adam7.
std::string NoiseRows(int width, int height, bool interlaced = false) {
    std::string rows;
    std::uint32_t value = 12345;
    const auto row = [&](int pixels) {
        rows += '\0';
        for (int i = 0; i < pixels * 3; ++i) {
            value = value * 1103515245u + 12345u;
            rows += static_cast<char>(value >> 24);
        }
    };
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            row(width);
        return rows;
    }
    static constexpr int kStartX[] = {0, 4, 0, 2, 0, 1, 0}, kStepX[] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int kStartY[] = {0, 0, 4, 0, 2, 0, 1}, kStepY[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = 0; pass < 7; ++pass)
        for (int y = kStartY[pass]; y < height && kStartX[pass] < width; y += kStepY[pass])
            row((width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass]);
    return rows;
}

// One zlib stream of `rows` followed by `zeros` zero bytes, with its proper
// end and checksum.
std::string Deflated(const std::string& rows, std::uint64_t zeros) {
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    std::string out;
    std::vector<Bytef> buffer(1 << 20);
    const std::string zeroBlock(1 << 20, '\0');
    const auto feed = [&](const std::string& bytes, std::size_t count, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(count);
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            const int result = deflate(&stream, flush);
            EXPECT_NE(result, Z_STREAM_ERROR);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    };
    feed(rows, rows.size(), Z_NO_FLUSH);
    for (std::uint64_t left = zeros; left > 0;) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeroBlock.size()));
        feed(zeroBlock, part, Z_NO_FLUSH);
        left -= part;
    }
    feed(zeroBlock, 0, Z_FINISH);
    (void)deflateEnd(&stream);
    return out;
}

// The image data in IDAT chunks of `chunkBytes` each (the last fewer).
std::string ImageDataChunks(const std::string& data, std::size_t chunkBytes) {
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += chunkBytes)
        out += Chunk("IDAT", data.substr(at, chunkBytes));
    return out;
}

// The RGBA decode and the blue-green-red one (with the file's size as its
// read limit): how each ended, the bytes each read and the memory it
// touched.
struct RoadResult {
    const char* road;
    QXWorkOutcome outcome;
    std::uint64_t read;
    std::int64_t touchedMiB;
    std::vector<std::uint8_t> rgb; // red-green-blue of each pixel, on Done
};

// With `andTheLoader`, gdk-pixbuf's loader fed the file (DecodeWithGdkPixbuf)
// besides.
std::vector<RoadResult> DecodeOnEveryRoad(const std::string& file, bool andTheLoader = false) {
    std::vector<RoadResult> results;
    const auto measured = [&](const char* road,
                              const std::function<QXWorkOutcome(std::vector<std::uint8_t>&)>& decode) {
        std::vector<std::uint8_t> rgb;
        QXWorkOutcome outcome = QXWorkOutcome::Failed;
        std::uint64_t read = 0;
        std::int64_t touched = 0;
        {
            TouchedMemory memory;
            const ReadCount count;
            outcome = decode(rgb);
            read = count.Bytes();
            touched = memory.MiB();
        }
        results.push_back({road, outcome, read, touched, std::move(rgb)});
    };
    measured("RGBA", [&](std::vector<std::uint8_t>& rgb) {
        const DescriptorDecode decoded = DecodeThroughDescriptor(file);
        for (std::size_t i = 0; i + 4 <= decoded.rgba.size(); i += 4)
            rgb.insert(rgb.end(), decoded.rgba.begin() + long(i), decoded.rgba.begin() + long(i) + 3);
        return decoded.outcome;
    });
    measured("BGR", [&](std::vector<std::uint8_t>& rgb) {
        std::vector<std::uint8_t> bgr;
        const QXWorkOutcome outcome = DecodeBgrThroughDescriptor(file, bgr);
        if (outcome == QXWorkOutcome::Done)
            for (std::size_t i = 0; i + 3 <= bgr.size(); i += 3)
                rgb.insert(rgb.end(), {bgr[i + 2], bgr[i + 1], bgr[i]});
        return outcome;
    });
    if (andTheLoader)
        measured("gdk-pixbuf's loader", [&](std::vector<std::uint8_t>& rgb) {
            const DescriptorDecode decoded =
                DecodeThroughDescriptor(file, platform::testing::kWholeFile, true);
            for (std::size_t i = 0; i + 4 <= decoded.rgba.size(); i += 4)
                rgb.insert(rgb.end(), decoded.rgba.begin() + long(i), decoded.rgba.begin() + long(i) + 3);
            return decoded.outcome;
        });
    return results;
}

// A zlib stream of `rows` in stored blocks, so that a byte changed among
// them is a pixel changed and nothing else tells, going on in the same
// stream with `zeros` zero bytes deflated: its end and checksum lie past
// what the rows need, where no decode of the rows looks.
std::string StoredRowsRunningOn(const std::string& rows, std::size_t zeros) {
    std::string out("\x78\x01", 2);
    for (std::size_t at = 0; at < rows.size(); at += 0xFFFF) {
        const std::string part = rows.substr(at, 0xFFFF);
        const auto length = static_cast<std::uint32_t>(part.size());
        out += std::string(1, '\0') + LittleEndian(length, 2) + LittleEndian(~length & 0xFFFF, 2) + part;
    }
    const std::string zeroBytes(zeros, '\0');
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string tail(deflateBound(&stream, zeros), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeroBytes.data()));
    stream.avail_in = static_cast<uInt>(zeros);
    stream.next_out = reinterpret_cast<Bytef*>(tail.data());
    stream.avail_out = static_cast<uInt>(tail.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    tail.resize(stream.total_out);
    (void)deflateEnd(&stream);
    uLong check = adler32(0, nullptr, 0);
    check = adler32(check, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uInt>(rows.size()));
    check = adler32(check, reinterpret_cast<const Bytef*>(zeroBytes.data()), static_cast<uInt>(zeros));
    return out + tail + BigEndian(static_cast<std::uint32_t>(check));
}

// The image data `data` in IDAT chunks cut at `cuts`, each with the CRC of
// the same part of `crcOf` (of `data` itself in a sound file).
std::string ImageDataChunksCut(const std::string& data, const std::string& crcOf,
                               const std::vector<std::size_t>& cuts) {
    std::vector<std::size_t> ends = cuts;
    ends.push_back(data.size());
    std::string out;
    std::size_t from = 0;
    for (const std::size_t to : ends) {
        const std::string part = data.substr(from, to - from);
        const std::string typed = "IDAT" + crcOf.substr(from, to - from);
        out += BigEndian(static_cast<std::uint32_t>(part.size())) + "IDAT" + part +
               BigEndian(ComputeCRC32(typed.data(), typed.size()));
        from = to;
    }
    return out;
}

} // namespace

// A 640 x 480 PNG whose image data goes on after its rows with 384 MiB of
// zeros in the same stream (some 370 KB of it deflated, a proper end and
// checksum) gives the picture of the same PNG without them: nothing past
// the last row is inflated (libpng's end of the read would inflate it all,
// some 1,000 bytes for every byte), and nothing past the chunk the last row
// ends in is read but chunk headers. In one IDAT chunk the file is read
// once, that chunk to its CRC; in IDAT chunks of 32 KiB no more than the
// PNG without the zeros and a few blocks, the chunks after the last row's
// passed over by their headers. The same for an interlaced picture, whose
// last row is that of its last pass.
TEST(PixbufDecoderPngBounds, ImageDataRunningOnPastTheLastRowIsReadNoFurtherThanItsChunk) {
    QXTestFolder folder;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        const std::string start = Signature() + Header(640, 480, interlaced);
        const std::string rows = NoiseRows(640, 480, interlaced);
        const std::string plain = start + Chunk("IDAT", Deflated(rows, 0)) + Chunk("IEND", "");
        const std::string stream = Deflated(rows, std::uint64_t{384} << 20);
        ASSERT_GT(stream.size(), Deflated(rows, 0).size() + 5 * kBlock);
        const std::vector<RoadResult> ordinary =
            DecodeOnEveryRoad(folder.Write("plain.png", plain).GetPath().native());
        const std::string oneChunk = start + Chunk("IDAT", stream) + Chunk("IEND", "");
        const struct {
            const char* what;
            std::string bytes;
            std::uint64_t mostRead;
        } cases[] = {
            {"one IDAT chunk", oneChunk, oneChunk.size()},
            {"IDAT chunks of 32 KiB", start + ImageDataChunks(stream, 32 * 1024) + Chunk("IEND", ""),
             plain.size() + 3 * kBlock},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string file = folder.Write("long.png", c.bytes).GetPath().native();
            const std::vector<RoadResult> results = DecodeOnEveryRoad(file);
            for (std::size_t road = 0; road < results.size(); ++road) {
                SCOPED_TRACE(results[road].road);
                ASSERT_EQ(ordinary[road].outcome, QXWorkOutcome::Done);
                EXPECT_EQ(results[road].outcome, QXWorkOutcome::Done);
                EXPECT_TRUE(results[road].rgb == ordinary[road].rgb)
                    << "the pixels of the PNG without the zeros";
                EXPECT_LE(results[road].read, c.mostRead + 64) << "bytes read";
            }
        }
    }
}

// A PNG whose image data cannot hold the rows it announces is refused from
// what its file holds, before its picture is touched (deflate gives at most
// 1,032 bytes a byte): one announcing 14,142 x 14,142 (within the program's
// bound) whose image data's second chunk states 2 GiB that the 77 bytes of
// the file do not hold, or whose 6,000 image data chunks of a byte each,
// more than are looked at one by one, are all the file holds; and one
// announcing 8,000 x 8,000 whose image data holds a quarter of its rows,
// deflated as well as deflate can.
TEST(PixbufDecoderPngBounds, ImageDataThatCannotHoldTheRowsIsRefusedBeforeThePictureIsTouched) {
    QXTestFolder folder;
    const std::string header = Signature() + Header(14142, 14142);
    // A deflate stream of a few zero rows' bytes.
    const std::string data("\x78\x9c\x63\x60\x18\x05\xa3\x60\x14\x0c\x77\x00", 12);
    // Its first chunk whole, and the header of a second that states 2 GiB.
    const std::string statesMore =
        header + Chunk("IDAT", data) + BigEndian(0x7FFFFFF0u) + "IDAT" + std::string(12, '\0');
    ASSERT_EQ(statesMore.size(), 77u);
    std::string manyChunks = header + Chunk("IDAT", data);
    for (int i = 0; i < 6000; ++i)
        manyChunks += Chunk("IDAT", std::string(1, '\0'));
    manyChunks += Chunk("IEND", "");
    const std::string quarter(std::size_t(8000 * 3 + 1) * 2000, '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"a chunk stating more than the file holds", statesMore},
        {"6,000 chunks of a byte", manyChunks},
        {"a quarter of the rows of 8,000 x 8,000",
         Signature() + Header(8000, 8000) + Chunk("IDAT", Deflated(quarter, 0)) + Chunk("IEND", "")},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string file = folder.Write("huge.png", bytes).GetPath().native();
        for (const RoadResult& result : DecodeOnEveryRoad(file)) {
            SCOPED_TRACE(result.road);
            EXPECT_EQ(result.outcome, QXWorkOutcome::Failed);
            EXPECT_LE(result.touchedMiB, 32) << "MiB touched";
        }
    }
}

// The read limit counts the image data: rows it cuts (between two of its
// chunks, or inside one) are no picture, rows whole within it are, whatever
// lies after them, also in the same chunk, which is then read no further
// than the limit (one that runs on for 8 MiB after its rows); and the
// chunks other than the image data are read no further than their own
// bound (600 texts of 6,000 bytes, each passed over, before the image
// data).
TEST(PixbufDecoderPngBounds, TheReadLimitAndTheBoundOfOtherChunksHold) {
    QXTestFolder folder;
    const std::string rows = NoiseRows(400, 300);
    // In chunks of 8 KiB, as libpng writes them: a limit may fall between
    // two of them, the rows begun.
    const std::string imageData = ImageDataChunks(Deflated(rows, 0), 8192);
    const std::string text = Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(200000, 't'));
    const std::string start = Signature() + Header(400, 300);
    // The same rows in one chunk whose stream runs on with 64 MiB of zeros.
    const std::uint64_t rowBytes = Deflated(rows, 0).size();
    const std::string runsOn = Chunk("IDAT", Deflated(rows, std::uint64_t{64} << 20));
    ASSERT_GT(runsOn.size(), rowBytes + 3 * 16384);
    const std::string chunked =
        folder.Write("chunks.png", start + imageData + text + Chunk("IEND", "")).GetPath().native();
    const std::string one =
        folder.Write("one-chunk.png", start + runsOn + text + Chunk("IEND", "")).GetPath().native();
    // The same rows in stored blocks, in one chunk whose stream runs on for
    // 8 MiB after them.
    const std::string storedRunsFar = StoredRowsRunningOn(rows + std::string(std::size_t{8} << 20, 'x'), 0);
    const std::uint64_t storedRowBytes = 2 + 5 * (rows.size() / 0xFFFF + 1) + rows.size();
    const std::string far =
        folder.Write("runs-far.png", start + Chunk("IDAT", storedRunsFar) + Chunk("IEND", ""))
            .GetPath()
            .native();
    const std::uint64_t pastFarRows = 8 + storedRowBytes + 16384;
    struct Case {
        const char* what;
        const std::string& file;
        std::uint64_t limit;
        QXWorkOutcome outcome;
        // What the decode may read: the limit and a block or two.
        std::uint64_t mostRead = platform::testing::kWholeFile;
    };
    // libpng takes the image data 8 KiB at a time: rows whole within the
    // limit are read when that much more lies within it too.
    const Case cases[] = {
        {"a limit between two chunks of the rows", chunked, imageData.size() / 2, QXWorkOutcome::Failed},
        {"a limit inside the last row", chunked, imageData.size() - 8 - 600, QXWorkOutcome::Failed},
        {"a limit at the end of the image data", chunked, imageData.size(), QXWorkOutcome::Done},
        {"no limit but the file's size", chunked, platform::testing::kWholeFile, QXWorkOutcome::Done},
        {"a limit inside the rows of one chunk", one, rowBytes / 2, QXWorkOutcome::Failed},
        {"a limit 16 KiB past the rows of one chunk", one, 8 + rowBytes + 16384, QXWorkOutcome::Done},
        {"a limit 16 KiB past the rows of a chunk that runs on for 8 MiB", far, pastFarRows,
         QXWorkOutcome::Done, pastFarRows + 2 * kBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bgr;
        const ReadCount count;
        EXPECT_EQ(DecodeBgrThroughDescriptor(c.file, bgr, c.limit), c.outcome);
        EXPECT_LE(count.Bytes(), c.mostRead) << "bytes read";
    }

    std::string texts;
    for (int i = 0; i < 600; ++i)
        texts += Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(6000, 't'));
    const std::string manyTexts =
        folder.Write("texts.png", start + texts + imageData + Chunk("IEND", "")).GetPath().native();
    for (const RoadResult& result : DecodeOnEveryRoad(manyTexts)) {
        SCOPED_TRACE(result.road);
        EXPECT_EQ(result.outcome, QXWorkOutcome::Failed);
        EXPECT_LE(result.read, platform::kPngOtherChunkBytes + 4 * kBlock) << "bytes read";
    }
}

// The rows of a PNG are only as good as the checksum of the image data chunk
// they end in, which the decode checks although it inflates nothing after
// the last row: a byte of the last row changed in that chunk (inside stored
// deflate blocks, where only the chunk's CRC tells; the stream's own
// checksum lies past the rows), or the CRC alone wrong, refuses the PNG on
// every road, as OpenCV's reader refuses it, whether that chunk is the only
// one, the last of chunks of 1,000 bytes, or one that ends with the last
// row; so does a byte of the first row changed, in whichever chunk it lies.
// The same files with their proper CRCs give the picture.
TEST(PixbufDecoderPngBounds, AChecksumErrorInTheChunkOfTheLastRowsRefusesThePicture) {
    QXTestFolder folder;
    struct Case {
        const char* what;
        bool interlaced;
        // Where the image data is cut into chunks, given where the last
        // row's last byte lies in it.
        std::function<std::vector<std::size_t>(std::size_t lastRowByte, std::size_t size)> cuts;
    };
    const Case cases[] = {
        {"in one chunk", false, [](std::size_t, std::size_t) { return std::vector<std::size_t>{}; }},
        {"in the last of chunks of 1,000 bytes", false,
         [](std::size_t, std::size_t size) {
             std::vector<std::size_t> cuts;
             for (std::size_t at = 1000; at < size; at += 1000)
                 cuts.push_back(at);
             return cuts;
         }},
        {"in a chunk that ends with the last row", false,
         [](std::size_t lastRowByte, std::size_t) { return std::vector<std::size_t>{lastRowByte + 1}; }},
        {"in one chunk, interlaced", true,
         [](std::size_t, std::size_t) { return std::vector<std::size_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string start = Signature() + Header(40, 30, c.interlaced);
        const std::string rows = NoiseRows(40, 30, c.interlaced);
        const std::vector<RoadResult> ordinary = DecodeOnEveryRoad(
            folder.Write("plain.png", start + Chunk("IDAT", Deflated(rows, 0)) + Chunk("IEND", ""))
                .GetPath()
                .native(),
            true);
        const std::string data = StoredRowsRunningOn(rows, 65536);
        // After the stream's header and the stored block's own.
        const std::size_t lastRowByte = 2 + 5 + rows.size() - 1;
        const auto changedAt = [&data](std::size_t at) {
            std::string changed = data;
            changed[at] = static_cast<char>(changed[at] ^ 0x55);
            return changed;
        };
        const std::string lastRowChanged = changedAt(lastRowByte), firstRowChanged = changedAt(2 + 5 + 1);
        const std::vector<std::size_t> cuts = c.cuts(lastRowByte, data.size());
        const std::pair<const char*, std::string> files[] = {
            {"sound", ImageDataChunksCut(data, data, cuts)},
            {"a byte of the last row changed", ImageDataChunksCut(lastRowChanged, data, cuts)},
            {"the CRC wrong", ImageDataChunksCut(data, lastRowChanged, cuts)},
            {"a byte of the first row changed", ImageDataChunksCut(firstRowChanged, data, cuts)},
        };
        for (const auto& [kind, imageData] : files) {
            SCOPED_TRACE(kind);
            const bool sound = imageData == files[0].second;
            const std::string file =
                folder.Write("case.png", start + imageData + Chunk("IEND", "")).GetPath().native();
            const std::vector<RoadResult> results = DecodeOnEveryRoad(file, true);
            for (std::size_t road = 0; road < results.size(); ++road) {
                SCOPED_TRACE(results[road].road);
                ASSERT_EQ(ordinary[road].outcome, QXWorkOutcome::Done);
                EXPECT_EQ(results[road].outcome, sound ? QXWorkOutcome::Done : QXWorkOutcome::Failed);
                if (sound) {
                    EXPECT_TRUE(results[road].rgb == ordinary[road].rgb) << "the pixels";
                }
            }
        }
    }
}
