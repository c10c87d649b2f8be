// A BMP's rows, read from the caller's descriptor straight into the
// caller's picture (platform/PixbufDecoder.h): the layouts cameras, editors
// and OpenCV write (24 and 32 bits a pixel, 8 with a palette, plain or
// run-length coded, with an information header of 40 bytes or more); the
// others go to gdk-pixbuf's loader. Pixels a run-length coded picture
// leaves out take its palette's first colour, as OpenCV's reader gives them.

#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoderParts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::pixbufdecoder {

namespace {

constexpr std::uint32_t kRgb = 0, kRunLength8 = 1;

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}
std::uint16_t LittleEndian16(const std::uint8_t* bytes) {
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

// What the headers tell.
struct BmpLayout {
    std::uint32_t dataOffset = 0, headerBytes = 0, compression = 0;
    std::int32_t width = 0, height = 0;
    int bits = 0;
    std::uint32_t colours = 0;
    bool topDown = false;
    int Rows() const { return topDown ? -height : height; }
};

// The headers of a BMP of the layouts read here, from its first block.
bool ReadLayout(const std::uint8_t* bytes, std::size_t count, BmpLayout& layout) {
    if (count < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    layout.dataOffset = LittleEndian32(bytes + 10);
    layout.headerBytes = LittleEndian32(bytes + 14);
    layout.width = static_cast<std::int32_t>(LittleEndian32(bytes + 18));
    layout.height = static_cast<std::int32_t>(LittleEndian32(bytes + 22));
    const int planes = LittleEndian16(bytes + 26);
    layout.bits = LittleEndian16(bytes + 28);
    layout.compression = LittleEndian32(bytes + 30);
    layout.colours = LittleEndian32(bytes + 46);
    layout.topDown = layout.height < 0;
    if (layout.headerBytes < 40 || layout.headerBytes > 124 || planes != 1 || layout.width <= 0 ||
        layout.height == 0 || layout.height == INT32_MIN)
        return false;
    const bool plain = layout.compression == kRgb && ((layout.bits == 32 && layout.headerBytes == 40) ||
                                                      layout.bits == 24 || layout.bits == 8);
    const bool runLength = layout.compression == kRunLength8 && layout.bits == 8 && !layout.topDown;
    if (!plain && !runLength)
        return false;
    if (layout.bits == 8) {
        if (layout.colours == 0 || layout.colours > 256)
            layout.colours = 256;
        // The palette within the first block, before the pixels.
        const std::uint64_t paletteEnd = 14 + std::uint64_t{layout.headerBytes} + layout.colours * 4;
        return paletteEnd <= count && layout.dataOffset >= paletteEnd;
    }
    return layout.dataOffset >= 14 + layout.headerBytes;
}

// The bytes of the pixels, taken from the blocks in order.
class PixelBytes {
public:
    explicit PixelBytes(PictureBlocks& blocks) : m_blocks(blocks) {}

    // Goes to the file's offset `offset`, at or after the current one.
    void GoTo(std::uint64_t offset) {
        const std::uint64_t at = m_blocks.Offset() + m_next;
        if (offset <= at)
            return;
        if (offset - at <= m_blocks.Count() - m_next) {
            m_next += static_cast<std::size_t>(offset - at);
            return;
        }
        m_blocks.SkipAfter(m_next, offset - at);
        m_next = 0;
    }

    // The next `count` bytes: in the block where they lie whole in it,
    // otherwise gathered into `scratch`; nullptr when they cannot be read.
    const std::uint8_t* Take(std::size_t count, std::vector<std::uint8_t>& scratch) {
        if (m_blocks.Count() - m_next >= count && count > 0) {
            const std::uint8_t* bytes = m_blocks.Data() + m_next;
            m_next += count;
            return bytes;
        }
        scratch.resize(count);
        for (std::size_t done = 0; done < count;) {
            if (m_next == m_blocks.Count() && !Refill())
                return nullptr;
            const std::size_t part = std::min(count - done, m_blocks.Count() - m_next);
            std::memcpy(scratch.data() + done, m_blocks.Data() + m_next, part);
            m_next += part;
            done += part;
        }
        return scratch.data();
    }

    // The next byte, or -1.
    int Byte() {
        if (m_next == m_blocks.Count() && !Refill())
            return -1;
        return m_blocks.Data()[m_next++];
    }

    QXWorkOutcome Outcome() const { return m_stopped ? QXWorkOutcome::Stopped : QXWorkOutcome::Failed; }

private:
    bool Refill() {
        const PictureBlocks::Step step = m_blocks.Next();
        m_next = 0;
        m_stopped = step == PictureBlocks::Step::Stopped;
        return step == PictureBlocks::Step::Block;
    }

    PictureBlocks& m_blocks;
    std::size_t m_next = 0;
    bool m_stopped = false;
};

// The palette's colours in the target's order, 4 bytes each (the last
// alpha, opaque); black past the colours the file gives.
std::vector<std::uint8_t> Colours(const std::uint8_t* palette, std::uint32_t count, PixelOrder order) {
    std::vector<std::uint8_t> colours(256 * 4, 0);
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint8_t* out = colours.data() + i * 4;
        out[3] = 255;
        if (i >= count)
            continue;
        const std::uint8_t* in = palette + i * 4; // blue, green, red, unused
        out[0] = order == PixelOrder::Bgr ? in[0] : in[2];
        out[1] = in[1];
        out[2] = order == PixelOrder::Bgr ? in[2] : in[0];
    }
    return colours;
}

// One stored row of `width` pixels into the target's row.
void ConvertRow(const BmpLayout& layout, const std::uint8_t* in, std::uint8_t* out,
                const std::uint8_t* colours, PixelOrder order) {
    const std::size_t width = std::size_t(layout.width);
    if (layout.bits == 24 && order == PixelOrder::Bgr) {
        std::memcpy(out, in, width * 3);
        return;
    }
    if (layout.bits == 8) {
        if (order == PixelOrder::Bgr) {
            for (std::size_t x = 0; x < width; ++x, out += 3)
                std::memcpy(out, colours + std::size_t(in[x]) * 4, 3);
        } else {
            for (std::size_t x = 0; x < width; ++x, out += 4)
                std::memcpy(out, colours + std::size_t(in[x]) * 4, 4);
        }
        return;
    }
    const std::size_t step = layout.bits / 8;
    if (order == PixelOrder::Bgr) {
        for (std::size_t x = 0; x < width; ++x, in += step, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        return;
    }
    for (std::size_t x = 0; x < width; ++x, in += step, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
}

QXWorkOutcome ReadPlainRows(PixelBytes& bytes, const BmpLayout& layout, const std::uint8_t* colours,
                            PixelOrder order, std::uint8_t* first, std::size_t stride) {
    const std::size_t stored = (std::size_t(layout.width) * std::size_t(layout.bits) + 31) / 32 * 4;
    std::vector<std::uint8_t> scratch;
    const int rows = layout.Rows();
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* in = bytes.Take(stored, scratch);
        if (!in)
            return bytes.Outcome();
        const int y = layout.topDown ? row : rows - 1 - row;
        ConvertRow(layout, in, first + std::size_t(y) * stride, colours, order);
    }
    return QXWorkOutcome::Done;
}

// The run-length coded rows (bottom-up): runs of a colour, stretches of
// colours as they are, ends of rows, jumps; the rows left out and the rest
// of a row ended early take the first colour. `Channels`: of the target.
template <std::size_t Channels>
QXWorkOutcome ReadRunLengthRows(PixelBytes& bytes, const BmpLayout& layout, const std::uint8_t* colours,
                                std::uint8_t* first, std::size_t stride) {
    const int width = layout.width, rows = layout.Rows();
    int x = 0, row = 0;
    // `count` pixels of the colour `index` from x on.
    const auto run = [&](int index, int count) {
        std::uint8_t* out = first + std::size_t(rows - 1 - row) * stride + std::size_t(x) * Channels;
        const std::uint8_t* colour = colours + std::size_t(index) * 4;
        // Four bytes at a time, each store's fourth byte the next pixel's
        // first (or, for four channels, its alpha), and the last pixel's
        // own bytes only.
        std::uint32_t four;
        std::memcpy(&four, colour, 4);
        for (int i = 1; i < count; ++i, out += Channels)
            std::memcpy(out, &four, 4);
        if (count > 0)
            std::memcpy(out, colour, Channels);
        x += count;
    };
    // Fills with the first colour up to (toX, toRow).
    const auto fillTo = [&](int toX, int toRow) {
        for (; row < toRow && row < rows; x = 0, ++row)
            run(0, width - x);
        if (row == toRow && row < rows && x < toX)
            run(0, toX - x);
    };
    while (row < rows) {
        const int count = bytes.Byte(), code = count < 0 ? -1 : bytes.Byte();
        if (code < 0)
            return bytes.Outcome();
        if (count > 0) { // a run
            if (x + count > width)
                return QXWorkOutcome::Failed;
            run(code, count);
            continue;
        }
        if (code == 0) { // end of the row
            fillTo(width, row);
            x = 0;
            ++row;
        } else if (code == 1) { // end of the picture
            fillTo(width, rows - 1);
            break;
        } else if (code == 2) { // a jump
            const int right = bytes.Byte(), up = right < 0 ? -1 : bytes.Byte();
            if (up < 0)
                return bytes.Outcome();
            if (x + right > width || row + up > rows)
                return QXWorkOutcome::Failed;
            const int toX = x + right, toRow = row + up;
            fillTo(toX, toRow);
            x = toX;
            row = toRow;
        } else { // `code` colours as they are, padded to an even count
            if (x + code > width)
                return QXWorkOutcome::Failed;
            for (int i = 0; i < code; ++i) {
                const int index = bytes.Byte();
                if (index < 0)
                    return bytes.Outcome();
                run(index, 1);
            }
            if ((code & 1) && bytes.Byte() < 0)
                return bytes.Outcome();
        }
    }
    return QXWorkOutcome::Done;
}

} // namespace

bool IsBmpOfOwnLayout(const PictureBlocks& blocks) {
    BmpLayout layout;
    return ReadLayout(blocks.Data(), blocks.Count(), layout);
}

QXWorkOutcome DecodeBmp(PictureBlocks& blocks, const RowTarget& target) {
    BmpLayout layout;
    if (!ReadLayout(blocks.Data(), blocks.Count(), layout))
        return QXWorkOutcome::Failed;
    const int rows = layout.Rows();
    if (!IsDecodablePictureSize(std::uint64_t(layout.width), std::uint64_t(rows)))
        return QXWorkOutcome::Failed;
    // Plain rows that the file cannot hold are refused before the picture
    // is had.
    const std::uint64_t stored = (std::uint64_t(layout.width) * std::uint64_t(layout.bits) + 31) / 32 * 4;
    if (layout.compression == kRgb && layout.dataOffset + stored * std::uint64_t(rows) > blocks.Size())
        return QXWorkOutcome::Failed;
    const std::vector<std::uint8_t> colours =
        Colours(blocks.Data() + 14 + layout.headerBytes, layout.bits == 8 ? layout.colours : 0, target.order);
    std::size_t stride = 0;
    std::uint8_t* first = target.rows(layout.width, rows, stride);
    if (!first || stride < std::size_t(layout.width) * std::size_t(target.Channels()))
        return QXWorkOutcome::Failed;
    PixelBytes bytes(blocks);
    bytes.GoTo(layout.dataOffset);
    const QXWorkOutcome outcome =
        layout.compression == kRunLength8
            ? (target.order == PixelOrder::Bgr
                   ? ReadRunLengthRows<3>(bytes, layout, colours.data(), first, stride)
                   : ReadRunLengthRows<4>(bytes, layout, colours.data(), first, stride))
            : ReadPlainRows(bytes, layout, colours.data(), target.order, first, stride);
    if (outcome != QXWorkOutcome::Done)
        return outcome;
    return blocks.Finish() == PictureBlocks::Step::End ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
}

} // namespace platform::pixbufdecoder
