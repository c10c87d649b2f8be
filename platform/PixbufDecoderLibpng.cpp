// A PNG's rows with libpng, read from the caller's descriptor straight into
// the caller's picture (platform/PixbufDecoder.h).
//
// libpng reads through ReadFromBlocks, which hands it the file's chunks as
// it walks them, up to the last row: those it needs (header, palette,
// transparency, image data, and any critical chunk, which libpng refuses
// when it does not know it) whole, and the others not at all: their bytes
// are passed over without being read, so texts and an animation's frames
// cost the reading of their headers. The CRCs of the critical chunks are
// checked here as their bytes go by, libpng told to leave them alone, so
// that the image data chunk the last row ends in is checked too: after the
// last row libpng is given nothing more, what is left of that chunk is read
// to its CRC (and not inflated), and the chunks after it are walked to IEND
// by their headers (ReadToEnd). libpng's errors end the decode through its
// own jump (the two functions that set it hold nothing that needs
// destroying), its warnings are dropped: nothing reaches stderr.

#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoderParts.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace platform::pixbufdecoder {

namespace {

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t kIHDR = ChunkType("IHDR"), kPLTE = ChunkType("PLTE"), kIDAT = ChunkType("IDAT"),
                        kIEND = ChunkType("IEND"), ktRNS = ChunkType("tRNS");

// The most bytes deflate makes of one (a little over its 1032 : 1, for the
// stream's own header and checksum).
constexpr std::uint64_t kDeflateMostRatio = 1040;
// What is read after chunks passed over: a chunk header and a little more,
// so an animation's frames cost their headers, not a block each.
constexpr std::size_t kBytesAfterSkip = 4096;
// How many image data chunks ahead are looked at to tell whether the data
// can hold the rows; past them the picture is decoded, and its rows fail
// where the data ends.
constexpr int kImageDataChunksLookedAt = 4096;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// Why the reading gave libpng no more bytes.
enum class Shortfall {
    None,
    Stopped, // the abort scope asked
    Failed,  // unreadable, a chunk length past PNG's bound, or the file changed
    Ended,   // the file ends (cut short)
    Limit,   // the bytes that may be read are read
};

// Where libpng's bytes come from: the blocks, walked chunk by chunk.
struct PngSource {
    PictureBlocks* blocks = nullptr;
    std::uint64_t imageDataLimit = 0;
    std::size_t next = 0;        // in the current block
    std::uint64_t chunkLeft = 8; // of what libpng is given now: the signature first
    std::array<std::uint8_t, 8> header{};
    std::size_t headerLeft = 0;       // of the chunk header still to give
    std::uint64_t imageDataTaken = 0; // of the image data chunks, headers and CRCs included
    bool inImageData = false;         // the chunk libpng is given is image data
    // The CRC of the critical chunk libpng is given, over its type and the
    // data gone by, and the CRC the chunk states (libpng checks the others).
    bool crcChecked = false;
    uLong crc = 0;
    std::array<std::uint8_t, 4> statedCrc{};
    bool skipped = false; // the next block starts after bytes passed over
    Shortfall shortfall = Shortfall::None;
    // The rows libpng inflates, and how many it has: once it has them all,
    // it is given no more bytes (see RowsDone).
    std::uint64_t rowsToInflate = UINT64_MAX, rowsInflated = 0;

    bool RowsInflated() const { return rowsInflated >= rowsToInflate; }

    // The file's offset of the next byte to take.
    std::uint64_t Position() const { return blocks->Offset() + next; }

    bool Refill() {
        // What is read of anything but image data is bounded of its own.
        if (blocks->BytesRead() > imageDataTaken + kPngOtherChunkBytes) {
            shortfall = Shortfall::Limit;
            return false;
        }
        const PictureBlocks::Step step = blocks->Next(skipped ? kBytesAfterSkip : kBlockBytes);
        skipped = false;
        using Step = PictureBlocks::Step;
        if (step == Step::Block) {
            next = 0;
            return true;
        }
        shortfall = step == Step::End       ? Shortfall::Ended
                    : step == Step::Limit   ? Shortfall::Limit
                    : step == Step::Stopped ? Shortfall::Stopped
                                            : Shortfall::Failed;
        return false;
    }

    // Hands the next `count` bytes to `use` (a pointer and a count, in
    // parts as the blocks hold them) and moves past them.
    template <typename Use> bool Walk(std::uint64_t count, Use&& use) {
        while (count > 0) {
            if (next == blocks->Count() && !Refill())
                return false;
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, blocks->Count() - next));
            use(blocks->Data() + next, part);
            next += part;
            count -= part;
        }
        return true;
    }

    bool Take(std::uint8_t* out, std::size_t count) {
        return Walk(count, [&out](const std::uint8_t* bytes, std::size_t part) {
            std::memcpy(out, bytes, part);
            out += part;
        });
    }

    // Counts `count` bytes of the chunk libpng is given as they go by (to
    // libpng, or past it): its data into the CRC, its last four as the CRC
    // it states. False when they end a critical chunk whose CRC is not the
    // one it states.
    bool GoneBy(const std::uint8_t* bytes, std::size_t count) {
        if (!crcChecked) {
            chunkLeft -= count;
            return true;
        }
        const std::size_t data = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, chunkLeft - std::min<std::uint64_t>(chunkLeft, 4)));
        crc = crc32(crc, bytes, static_cast<uInt>(data));
        for (std::size_t i = data; i < count; ++i)
            statedCrc[std::size_t(4 - (chunkLeft - i))] = bytes[i];
        chunkLeft -= count;
        return chunkLeft > 0 || BigEndian32(statedCrc.data()) == crc;
    }

    void Skip(std::uint64_t count) {
        if (count <= blocks->Count() - next) {
            next += static_cast<std::size_t>(count);
            return;
        }
        blocks->SkipAfter(next, count);
        next = 0;
        skipped = true;
    }

    // Reads chunk headers up to the next chunk libpng is given, passing
    // over the others.
    bool NextChunk() {
        for (;;) {
            if (!Take(header.data(), header.size()))
                return false;
            const std::uint32_t length = BigEndian32(header.data()), type = BigEndian32(header.data() + 4);
            if (length > 0x7FFFFFFFu) {
                shortfall = Shortfall::Failed;
                return false;
            }
            // Bit 5 of the first letter: ancillary.
            const bool critical = (header[4] & 0x20) == 0;
            if (critical || type == ktRNS) {
                // Image data counts against the limit as it is taken (its
                // data and CRC by ReadFromBlocks), so rows whole before the
                // limit are read also when their chunk goes on past it.
                inImageData = type == kIDAT;
                if (inImageData) {
                    if (imageDataTaken + header.size() > imageDataLimit) {
                        shortfall = Shortfall::Limit;
                        return false;
                    }
                    imageDataTaken += header.size();
                }
                headerLeft = header.size();
                chunkLeft = std::uint64_t{length} + 4;
                crcChecked = critical;
                crc = crc32(0, header.data() + 4, 4);
                return true;
            }
            Skip(std::uint64_t{length} + 4);
        }
    }
};

void ReadFromBlocks(png_structp png, png_bytep out, png_size_t length) {
    auto& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    // After its last row libpng would inflate the rest of the image data
    // to its end, however long it runs on: it is not given it.
    if (source.RowsInflated())
        png_error(png, "the rows are read");
    while (length > 0) {
        if (source.headerLeft > 0) {
            const std::size_t part = std::min(length, source.headerLeft);
            std::memcpy(out, source.header.data() + source.header.size() - source.headerLeft, part);
            source.headerLeft -= part;
            out += part;
            length -= part;
            continue;
        }
        if (source.chunkLeft == 0) {
            if (!source.NextChunk())
                png_error(png, "no more bytes");
            continue; // its header first
        }
        std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(length, source.chunkLeft));
        if (source.inImageData) {
            const std::uint64_t room = source.imageDataLimit - source.imageDataTaken;
            if (room == 0) {
                source.shortfall = Shortfall::Limit;
                png_error(png, "no more bytes");
            }
            part = static_cast<std::size_t>(std::min<std::uint64_t>(part, room));
        }
        if (!source.Take(out, part))
            png_error(png, "no more bytes");
        if (source.inImageData)
            source.imageDataTaken += part;
        if (!source.GoneBy(out, part)) {
            source.shortfall = Shortfall::Failed;
            png_error(png, "CRC error");
        }
        out += part;
        length -= part;
    }
}

// Called by libpng for each row it has inflated, after its transforms and
// before the row is copied out: counts it.
void RowsDone(png_structp png, png_row_infop, png_bytep) {
    ++static_cast<PngSource*>(png_get_io_ptr(png))->rowsInflated;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

// The read and info structures, destroyed together.
class PngReader {
public:
    PngReader() {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReader() {
        if (m_png)
            png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// What the header tells, after the transforms to the target's layout.
struct PngLayout {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0, passes = 1;
    std::size_t rowBytes = 0;
    int channels = 0;
};

// Reads up to the first image data chunk's header and sets libpng's
// transforms to the target's layout: 8 bits a sample, blue-green-red
// without alpha, or red-green-blue-alpha (opaque where the file has no
// alpha). Holds nothing that libpng's jump would have to destroy.
bool ReadHeader(png_structp png, png_infop info, PixelOrder order, PngLayout& layout) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The program's own bound decides the size.
    png_set_user_limits(png, 0x7FFFFFFFu, 0x7FFFFFFFu);
    png_read_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.depth = png_get_bit_depth(png, info);
    layout.colourType = png_get_color_type(png, info);
    layout.interlace = png_get_interlace_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (layout.depth == 16)
        png_set_strip_16(png);
    if (order == PixelOrder::Bgr) {
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (layout.colourType == PNG_COLOR_TYPE_GRAY && layout.depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if ((layout.colourType & PNG_COLOR_MASK_ALPHA) || transparency)
            png_set_strip_alpha(png);
        png_set_bgr(png);
    } else {
        png_set_expand(png);
        if (!(layout.colourType & PNG_COLOR_MASK_ALPHA) && !transparency)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (!(layout.colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.rowBytes = png_get_rowbytes(png, info);
    layout.channels = png_get_channels(png, info);
    return true;
}

// Reads every row of every pass into the picture: true when libpng has
// them all (also when it was then stopped on its way to the image data's
// end). Holds nothing that libpng's jump would have to destroy.
bool ReadRows(png_structp png, const PngSource& source, const PngLayout& layout, std::uint8_t* first,
              std::size_t stride) {
    if (setjmp(png_jmpbuf(png)))
        return source.RowsInflated();
    for (int pass = 0; pass < layout.passes; ++pass)
        for (png_uint_32 y = 0; y < layout.height; ++y)
            png_read_row(png, first + std::size_t(y) * stride, nullptr);
    return true;
}

// After the last row: reads the image data chunk the last row ended in to
// its CRC, which libpng checks only as it moves on past a chunk (so a byte
// of the last rows changed in that chunk would be shown), counted against
// the image data's limit as the rows are; then walks the chunks' headers up
// to IEND and its CRC, passing over the image data chunks after it and
// every other chunk unread. Whatever the image data's stream holds past the
// last row is no part of the picture, and inflating it could cost a
// thousand times its bytes. True at IEND, and when the read limit is
// reached on the way (the rows are whole); false otherwise, with the
// shortfall set.
bool ReadToEnd(PngSource& source) {
    if (source.inImageData && source.headerLeft == 0 && source.chunkLeft > 0 &&
        source.imageDataTaken + source.chunkLeft <= source.imageDataLimit) {
        source.imageDataTaken += source.chunkLeft;
        bool holds = true;
        if (!source.Walk(source.chunkLeft, [&source, &holds](const std::uint8_t* bytes, std::size_t count) {
                holds = source.GoneBy(bytes, count);
            }))
            return source.shortfall == Shortfall::Limit;
        if (!holds) {
            source.shortfall = Shortfall::Failed;
            return false;
        }
    }
    // The header of a chunk libpng was about to take is taken with it.
    source.headerLeft = 0;
    source.Skip(source.chunkLeft);
    source.chunkLeft = 0;
    for (;;) {
        std::array<std::uint8_t, 8>& header = source.header;
        if (!source.Take(header.data(), header.size()))
            return source.shortfall == Shortfall::Limit;
        const std::uint32_t length = BigEndian32(header.data()), type = BigEndian32(header.data() + 4);
        if (length > 0x7FFFFFFFu) {
            source.shortfall = Shortfall::Failed;
            return false;
        }
        if (type == kIEND) {
            // An IEND holds nothing, and its CRC is then that of its type
            // alone; one that holds bytes (libpng only warns of it) is
            // passed over to its CRC.
            source.Skip(length);
            std::array<std::uint8_t, 4> crc{};
            if (!source.Take(crc.data(), crc.size()))
                return source.shortfall == Shortfall::Limit;
            if (length == 0 && BigEndian32(crc.data()) != 0xAE426082u) {
                source.shortfall = Shortfall::Failed;
                return false;
            }
            return true;
        }
        if (type == kIDAT) {
            if (source.imageDataTaken + 12 + length > source.imageDataLimit)
                return true; // the limit reached, the rows whole
            source.imageDataTaken += 12 + length;
        }
        source.Skip(std::uint64_t{length} + 4);
    }
}

// Whether the image data of the PNG, whose first chunk `source` is in, can
// hold `needed` bytes of rows, by what its file holds of its chunks: the
// first's, and those of the image data chunks after it (their headers only
// are read), each counted no further than the file's end. Past the chunks
// looked at one by one, all the rest of the file is taken for image data.
bool ImageDataCanHold(const PngSource& source, std::uint64_t needed) {
    if (source.headerLeft > 0 || source.chunkLeft < 4)
        return false;
    const std::uint64_t size = source.blocks->Size();
    const auto holds = [needed](std::uint64_t data) { return needed <= data * kDeflateMostRatio + 4096; };
    std::uint64_t at = source.Position();
    if (at > size)
        return false;
    std::uint64_t data = std::min(source.chunkLeft - 4, size - at);
    at += source.chunkLeft;
    for (int chunk = 0; chunk < kImageDataChunksLookedAt; ++chunk) {
        if (holds(data))
            return true;
        std::uint8_t header[8];
        if (at > size || !source.blocks->ReadAt(at, header, sizeof header) ||
            BigEndian32(header + 4) != kIDAT)
            return false;
        const std::uint64_t length = BigEndian32(header);
        data += std::min(length, size - (at + 8));
        at += 12 + length;
    }
    return holds(data + (at < size ? size - at : 0));
}

} // namespace

QXWorkOutcome DecodePng(PictureBlocks& blocks, std::uint64_t imageDataLimit, const RowTarget& target) {
    PngSource source;
    source.blocks = &blocks;
    source.imageDataLimit = imageDataLimit;
    const PngReader reader;
    if (!reader.Png() || !reader.Info())
        return QXWorkOutcome::Failed;
    png_set_read_fn(reader.Png(), &source, ReadFromBlocks);
    // Checked by the chunk walk above; any other chunk libpng does not
    // know is passed over, not kept.
    png_set_keep_unknown_chunks(reader.Png(), PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_read_user_transform_fn(reader.Png(), RowsDone);
    // The CRCs of the critical chunks are checked by the walk above, the
    // last rows' chunk's too, and not computed twice.
    png_set_crc_action(reader.Png(), PNG_CRC_QUIET_USE, PNG_CRC_NO_CHANGE);
    const auto short_ = [&source] {
        return source.shortfall == Shortfall::Stopped ? QXWorkOutcome::Stopped : QXWorkOutcome::Failed;
    };
    PngLayout layout;
    if (!ReadHeader(reader.Png(), reader.Info(), target.order, layout))
        return short_();
    if (layout.width == 0 || layout.height == 0 || !IsDecodablePictureSize(layout.width, layout.height) ||
        layout.channels != target.Channels() ||
        layout.rowBytes != std::size_t(layout.width) * std::size_t(target.Channels()))
        return QXWorkOutcome::Failed;
    const int samples = layout.colourType == PNG_COLOR_TYPE_RGB          ? 3
                        : layout.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                        : layout.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
    if (!ImageDataCanHold(source, PngImageDataBytes(layout.width, layout.height,
                                                    std::uint64_t(samples) * std::uint64_t(layout.depth),
                                                    layout.interlace != PNG_INTERLACE_NONE)))
        return QXWorkOutcome::Failed;
    std::size_t stride = 0;
    std::uint8_t* first = target.rows(int(layout.width), int(layout.height), stride);
    if (!first || stride < layout.rowBytes)
        return QXWorkOutcome::Failed;
    // Rows of no pixels are not inflated: a row counts as its filter
    // byte alone.
    source.rowsToInflate =
        PngImageDataBytes(layout.width, layout.height, 0, layout.interlace != PNG_INTERLACE_NONE);
    if (!ReadRows(reader.Png(), source, layout, first, stride) || !ReadToEnd(source))
        return short_();
    return blocks.Finish() == PictureBlocks::Step::End ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
}

} // namespace platform::pixbufdecoder
