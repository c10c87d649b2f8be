#pragma once

// The parts of platform/PixbufDecoder.h's decoders: the blocks read from the
// caller's descriptor, the GIF's first frame with giflib, the gdk-pixbuf
// loader, and the walk of a PNG's chunks that tells when it is whole. For
// those files only.

#include "framework/core/QXImageSize.h"
#include "framework/core/QXWorkOutcome.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::pixbufdecoder {

// How much is read at a time.
inline constexpr std::size_t kBlockBytes = 64 * 1024;

// The bytes of a picture file through a descriptor the caller opened:
// positional reads (pread) from offset 0, in blocks of kBlockBytes (fewer
// only at the end), never past `size`. A QXAbortScope of the calling thread
// is asked before each block. When the reading reaches `size`, it looks at
// the file again (fstat): a file that is no longer that size, grown or
// shrunk since the caller opened it (a photo still being copied in), gives
// Failed, as does one that ends before it.
class PictureBlocks {
public:
    enum class Step {
        Block,   // Data() and Count() hold the next block, at least a byte
        End,     // nothing more: `size` reached, and the file still that size
        Stopped, // the abort scope asked to abort; nothing was read
        Failed,  // the read failed, or the file's size changed
    };

    PictureBlocks(int fd, std::uint64_t size);
    PictureBlocks(const PictureBlocks&) = delete;
    PictureBlocks& operator=(const PictureBlocks&) = delete;

    Step Next();
    // At the end of a decode: Failed when the reading reached `size` and
    // the file is no longer that size; End otherwise.
    Step Finish() { return m_offset >= m_size ? AtSize() : Step::End; }
    const std::uint8_t* Data() const { return m_buffer->data(); }
    std::size_t Count() const { return m_count; }

private:
    Step AtSize();

    int m_fd;
    std::uint64_t m_size;
    std::uint64_t m_offset = 0;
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
