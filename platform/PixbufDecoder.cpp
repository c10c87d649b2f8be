/*
 * Turns the bytes behind a descriptor into rows of pixels, choosing the decoder by the picture's
 * first bytes. The public functions differ in road, pixel order and read limit, and all end in
 * Decode, which reads the first block through PictureBlocks and passes the same blocks on to the
 * decoder. PNG and BMP decoders get the caller's RowTarget itself, while GIF and loader pictures
 * are first made whole in a DecodedPicture that CopyInto converts. PictureBlocks keeps its own
 * position and reads with pread, so the descriptor's file offset neither matters nor moves.
 */
#include "platform/PixbufDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXFileDescriptor.h"
#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoderParts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace pixbufdecoder {

// Reading stops at the smaller of the two bounds: with a size of 100000 and a limit of 70000, full
// blocks of 65536 bytes give one block, then one of 4464, then Limit.
PictureBlocks::PictureBlocks(int fd, std::uint64_t size, std::uint64_t limit)
    : m_fd(fd), m_size(size), m_end(std::min(size, limit)),
      m_buffer(std::make_unique<std::array<std::uint8_t, kBlockBytes>>()) {}

PictureBlocks::Step PictureBlocks::Next(std::size_t most) {
    m_count = 0;
    // The end is tested before the abort request, so a finished reading still reports how it
    // ended. Only when the bound is the file's size is the file itself asked whether it still ends
    // there.
    if (m_offset >= m_end)
        return m_end == m_size ? AtSize() : Step::Limit;
    if (QXAbortScope::IsAbortRequested())
        return Step::Stopped;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::min(most, kBlockBytes), m_end - m_offset));
    // A regular file gives fewer bytes than asked only at its end (or when
    // a signal comes between): read on until the block is full.
    while (m_count < wanted) {
        const ssize_t got = ::pread(m_fd, m_buffer->data() + m_count, wanted - m_count,
                                    static_cast<off_t>(m_offset + m_count));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A partly filled block is never handed out; the position stays where the block began.
            m_count = 0;
            return Step::Failed; // unreadable, or shorter than it was
        }
        m_count += static_cast<std::size_t>(got);
    }
    m_offset += m_count;
    // Counts bytes really read, so after a skip it falls behind the position.
    m_read += m_count;
    return Step::Block;
}

void PictureBlocks::SkipAfter(std::size_t used, std::uint64_t count) {
    const std::uint64_t to = Offset() + std::min(used, m_count);
    // The sum stops at the largest value instead of wrapping round to an earlier offset, so a huge
    // count taken from a damaged file makes the next call to Next find the end.
    m_offset = count > std::numeric_limits<std::uint64_t>::max() - to
                   ? std::numeric_limits<std::uint64_t>::max()
                   : to + count;
    m_count = 0;
}

bool PictureBlocks::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
    // Compared by subtraction because offset + count could overflow. The bound is the file's size,
    // not the read limit, and neither the position nor the count of bytes read changes.
    if (offset > m_size || count > m_size - offset)
        return false;
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

PictureBlocks::Step PictureBlocks::AtSize() {
    // The file is asked once and the answer kept, so repeated calls at the end agree.
    if (!m_sizeChecked) {
        struct stat status {};
        m_sizeChecked = true;
        m_atSize = ::fstat(m_fd, &status) == 0 && status.st_size >= 0 &&
                           static_cast<std::uint64_t>(status.st_size) == m_size
                       ? Step::End
                       : Step::Failed;
    }
    return m_atSize;
}

QXImageType KindOfPicture(const std::uint8_t* bytes, std::size_t count) {
    const auto starts = [&](std::initializer_list<std::uint8_t> prefix) {
        // The length is compared first, so a block shorter than the prefix is not read past its
        // end.
        return count >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes);
    };
    if (starts({0xFF, 0xD8, 0xFF}))
        return QXImageType::JPEG;
    if (starts({'G', 'I', 'F', '8'}))
        return QXImageType::GIF;
    if (starts({0x89, 'P', 'N', 'G'}))
        return QXImageType::PNG;
    if (starts({'B', 'M'}))
        return QXImageType::BMP;
    return QXImageType::Unknown;
}

} // namespace pixbufdecoder

namespace {

using pixbufdecoder::DecodedPicture;
using pixbufdecoder::PictureBlocks;

// The road matters only for GIF, PNG and BMP; other kinds reach the loader on both.
enum class Road {
    FirstFrame, // a GIF with giflib up to its first frame, a PNG with libpng, a BMP's rows here
    GdkPixbuf,  // every kind with a gdk-pixbuf loader
};

// Copies a decoded picture (red-green-blue-alpha) into the target's rows.
bool CopyInto(const DecodedPicture& picture, const pixbufdecoder::RowTarget& target) {
    std::size_t stride = 0;
    std::uint8_t* first = target.rows(picture.width, picture.height, stride);
    const std::size_t width = std::size_t(picture.width);
    // A stride smaller than a row would make rows overlap: 100 pixels in blue-green-red need at
    // least 300 bytes.
    if (!first || stride < width * std::size_t(target.Channels()))
        return false;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.rgba.data() + std::size_t(y) * width * 4;
        std::uint8_t* out = first + std::size_t(y) * stride;
        if (target.order == pixbufdecoder::PixelOrder::Rgba) {
            std::memcpy(out, in, width * 4);
            continue;
        }
        // Red and blue change places and alpha is dropped, not blended.
        for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return true;
}

QXWorkOutcome Decode(Road road, int fd, std::uint64_t size, std::uint64_t readLimit,
                     const pixbufdecoder::RowTarget& target) {
    // Regular files only, before anything is read or asked: a FIFO would
    // give another's bytes, or wait for a writer.
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || size > kQXMaxPictureFileBytes)
        return QXWorkOutcome::Failed;
    // A std::bad_alloc thrown in here, also by the caller's rows callback, becomes Failed instead
    // of leaving the function.
    try {
        PictureBlocks blocks(fd, size, readLimit);
        switch (blocks.Next()) {
        case PictureBlocks::Step::Block:
            break;
        case PictureBlocks::Step::Stopped:
            return QXWorkOutcome::Stopped;
        // An empty file or a read limit of zero ends here, as there is no first block to tell the
        // kind from.
        case PictureBlocks::Step::End:
        case PictureBlocks::Step::Limit:
        case PictureBlocks::Step::Failed:
            return QXWorkOutcome::Failed;
        }
        const QXImageType kind = pixbufdecoder::KindOfPicture(blocks.Data(), blocks.Count());
        if (road == Road::FirstFrame && kind == QXImageType::PNG) {
            // Only its image data counts against the limit, which DecodePng
            // keeps itself.
            blocks.SetLimit(size);
            return pixbufdecoder::DecodePng(blocks, readLimit, target);
        }
        // A BMP of another layout falls through to the loader below.
        if (road == Road::FirstFrame && kind == QXImageType::BMP && pixbufdecoder::IsBmpOfOwnLayout(blocks))
            return pixbufdecoder::DecodeBmp(blocks, target);
        DecodedPicture picture;
        const QXWorkOutcome outcome = road == Road::FirstFrame && kind == QXImageType::GIF
                                          ? pixbufdecoder::DecodeGifFirstFrame(blocks, picture)
                                          : pixbufdecoder::DecodeWithLoader(blocks, kind, picture);
        if (outcome != QXWorkOutcome::Done)
            return outcome;
        // The caller's rows are asked for only now, so a GIF or loader picture that fails to
        // decode never reaches them.
        return CopyInto(picture, target) ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
    } catch (const std::bad_alloc&) {
        return QXWorkOutcome::Failed; // no picture
    }
}

// Decodes into `rgba`, emptied but on Done.
QXWorkOutcome DecodeRgba(Road road, int fd, std::uint64_t size, int& width, int& height,
                         std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    int decodedWidth = 0, decodedHeight = 0;
    // The size is kept aside so that width and height stay 0 unless the decode is Done. A picture
    // of 3 x 2 gets 24 bytes with a stride of 12.
    const PictureRows rows = [&](int w, int h, std::size_t& stride) {
        rgba.resize(std::size_t(w) * std::size_t(h) * 4);
        decodedWidth = w;
        decodedHeight = h;
        stride = std::size_t(w) * 4;
        return rgba.data();
    };
    // With the limit equal to the size, the reading can end only at the file's size, never at
    // Limit.
    const QXWorkOutcome outcome = Decode(road, fd, size, size, {pixbufdecoder::PixelOrder::Rgba, rows});
    if (outcome != QXWorkOutcome::Done) {
        // Rows may already have been allocated or partly filled when the decode stopped.
        rgba.clear();
        return outcome;
    }
    width = decodedWidth;
    height = decodedHeight;
    return outcome;
}

// Opens the file once and decodes it through that descriptor, up to the
// size its fstat gave.
bool DecodeFile(Road road, const std::string& fileName, int& width, int& height,
                std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    QXFileDescriptor file(QXOpenForReading(fileName));
    struct stat status {};
    // A negative size is refused before the cast below would turn it into a huge unsigned one.
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
        return false;
    return DecodeRgba(road, file.Get(), static_cast<std::uint64_t>(status.st_size), width, height, rgba) ==
           QXWorkOutcome::Done;
}

} // namespace

QXWorkOutcome DecodeFirstFrame(int fd, std::uint64_t size, int& width, int& height,
                               std::vector<std::uint8_t>& rgba) {
    return DecodeRgba(Road::FirstFrame, fd, size, width, height, rgba);
}

QXWorkOutcome DecodeWithGdkPixbuf(int fd, std::uint64_t size, int& width, int& height,
                                  std::vector<std::uint8_t>& rgba) {
    return DecodeRgba(Road::GdkPixbuf, fd, size, width, height, rgba);
}

QXWorkOutcome DecodeFirstFrameBgr(int fd, std::uint64_t size, std::uint64_t readLimit,
                                  const PictureRows& rows) {
    // Nothing is cleared here on Failed or Stopped, unlike in DecodeRgba: the caller's buffer
    // stays as the decode left it.
    return Decode(Road::FirstFrame, fd, size, readLimit, {pixbufdecoder::PixelOrder::Bgr, rows});
}

bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    return DecodeFile(Road::FirstFrame, fileName, width, height, rgba);
}

bool DecodeWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba) {
    return DecodeFile(Road::GdkPixbuf, fileName, width, height, rgba);
}

} // namespace platform
