#pragma once

// The parts of platform/PixbufDecoder.h's decoders: the blocks read from the
// caller's descriptor, the GIF's first frame with giflib, the gdk-pixbuf
// loader, and the walk of a PNG's chunks that tells when it is whole. For
// those files only.

#include "framework/core/QXImageSize.h"
#include "framework/core/QXWorkOutcome.h"

#include "platform/PixbufDecoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::pixbufdecoder {

// How much is read at a time.
inline constexpr std::size_t kBlockBytes = 64 * 1024;

// The bytes of a picture file through a descriptor the caller opened:
// positional reads (pread) from offset 0 on, in blocks of kBlockBytes
// (fewer only at the end), never past `size` (the size the caller's fstat
// gave) nor past `limit` (how far the decode may read). A QXAbortScope of
// the calling thread is asked before each block. When the reading reaches
// `size`, or the decode ends (Finish), it looks at the file again (fstat):
// a file that is no longer that size, grown or shrunk since the caller
// opened it (a photo still being copied in), gives Failed, as does one that
// ends before it. Reaching `limit` only stops the reading.
class PictureBlocks {
public:
    enum class Step {
        Block,   // Data() and Count() hold the next block, at least a byte
        End,     // nothing more: `size` reached, and the file still that size
        Limit,   // nothing more may be read: `limit` reached before `size`
        Stopped, // the abort scope asked to abort; nothing was read
        Failed,  // the read failed, or the file's size changed
    };

    PictureBlocks(int fd, std::uint64_t size, std::uint64_t limit);
    PictureBlocks(int fd, std::uint64_t size) : PictureBlocks(fd, size, size) {}
    PictureBlocks(const PictureBlocks&) = delete;
    PictureBlocks& operator=(const PictureBlocks&) = delete;

    // The next block, of kBlockBytes or `most` bytes, whichever is fewer.
    Step Next(std::size_t most = kBlockBytes);
    // Reads on up to `limit` (still never past `size`) from now on.
    void SetLimit(std::uint64_t limit) { m_end = std::min(m_size, limit); }
    // Passes over `count` bytes after the current block's first `used`
    // ones: the next block starts there, and what lies between is not read.
    void SkipAfter(std::size_t used, std::uint64_t count);
    // Reads `count` bytes at `offset` (within `size`) without moving on:
    // false when they cannot all be read.
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;
    // At the end of a decode: Failed when the file is no longer `size`
    // bytes; End otherwise.
    Step Finish() { return AtSize(); }
    const std::uint8_t* Data() const { return m_buffer->data(); }
    std::size_t Count() const { return m_count; }
    // Where the current block starts in the file; the bytes read so far.
    std::uint64_t Offset() const { return m_offset - m_count; }
    std::uint64_t BytesRead() const { return m_read; }
    std::uint64_t Size() const { return m_size; }

private:
    Step AtSize();

    int m_fd;
    std::uint64_t m_size, m_end;
    std::uint64_t m_offset = 0; // just past the current block
    std::uint64_t m_read = 0;
    std::size_t m_count = 0;
    bool m_sizeChecked = false;
    Step m_atSize = Step::End;
    std::unique_ptr<std::array<std::uint8_t, kBlockBytes>> m_buffer;
};

// The picture a decoder made: height rows of width x 4 bytes, red-green-
// blue-alpha.
struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// The kind of a picture by its first bytes, as DetectImageType tells it.
QXImageType KindOfPicture(const std::uint8_t* bytes, std::size_t count);

// The first frame of the GIF whose first block `blocks` holds (not yet
// consumed), read on from `blocks` as far as that frame goes. May throw
// std::bad_alloc.
QXWorkOutcome DecodeGifFirstFrame(PictureBlocks& blocks, DecodedPicture& picture);

// The still a gdk-pixbuf loader makes of the picture of kind `kind` whose
// first block `blocks` holds (not yet consumed), fed block by block. May
// throw std::bad_alloc.
QXWorkOutcome DecodeWithLoader(PictureBlocks& blocks, QXImageType kind, DecodedPicture& picture);

// Where a decoder of rows writes: blue-green-red (3 bytes a pixel), or
// red-green-blue-alpha (4), into the rows `rows` gives.
enum class PixelOrder { Bgr, Rgba };
struct RowTarget {
    PixelOrder order;
    const PictureRows& rows;
    int Channels() const { return order == PixelOrder::Bgr ? 3 : 4; }
};

// The PNG whose first block `blocks` holds (not yet consumed), with libpng,
// its rows straight into `target`, as DecodeFirstFrameBgr tells; only its
// image data counts against `imageDataLimit`. May throw std::bad_alloc.
QXWorkOutcome DecodePng(PictureBlocks& blocks, std::uint64_t imageDataLimit, const RowTarget& target);

// Whether the BMP whose first block `blocks` holds is of a layout DecodeBmp
// reads (24 or 32 bits a pixel, 8 with a palette, plain or run-length
// coded, in a header of 40 bytes or more, its file header and info header
// within the first block).
bool IsBmpOfOwnLayout(const PictureBlocks& blocks);
// That BMP, its rows straight into `target`, read up to its last row. May
// throw std::bad_alloc.
QXWorkOutcome DecodeBmp(PictureBlocks& blocks, const RowTarget& target);

// The bytes a PNG's image data inflates to: each row its filter byte and
// its packed samples; for an interlaced picture the seven passes of Adam7.
std::uint64_t PngImageDataBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel,
                                bool interlaced);

// Walks the chunks of a PNG as its bytes go by, to tell whether the file is
// whole: its signature, chunks whose lengths hold, an IHDR first, and an
// IEND chunk with its CRC, after which nothing belongs to the file. For an
// interlaced PNG it inflates the image data once more, only to count it: the
// loader tells no row of the later passes apart from the earlier ones, so
// the count is what says that every pass's rows are there. (Checksums, the
// order of the other chunks and the pixels are libpng's to judge.)
class PngWalk {
public:
    PngWalk();
    ~PngWalk();
    PngWalk(const PngWalk&) = delete;
    PngWalk& operator=(const PngWalk&) = delete;

    // Takes the next `count` bytes; gives how many of them belong to the
    // file (all, but after its IEND chunk, and none once it ended or broke).
    std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
    // The IEND chunk went by, whole.
    bool Ended() const { return m_phase == Phase::Ended; }
    // The bytes cannot be a PNG's: a wrong signature or chunk length, no
    // IHDR first, an IHDR of an unknown colour type or depth.
    bool Broken() const { return m_phase == Phase::Broken; }
    // Ended, and for an interlaced PNG its image data inflated to every row
    // of every pass.
    bool Whole() const;

private:
    enum class Phase { Signature, Header, Data, Crc, Ended, Broken };
    struct Inflation;

    void HeaderRead();
    bool ImageHeaderRead();

    Phase m_phase = Phase::Signature;
    std::array<std::uint8_t, 13> m_field{}; // the signature, a chunk header or IHDR's data
    std::size_t m_fieldFill = 0;
    std::uint32_t m_type = 0;
    std::uint32_t m_left = 0;               // of the chunk's data or CRC
    bool m_first = true;                    // no chunk seen yet
    std::unique_ptr<Inflation> m_inflation; // interlaced only
};

} // namespace platform::pixbufdecoder
