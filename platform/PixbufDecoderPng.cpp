// The walk of a PNG's chunks that tells whether the file is whole
// (platform/PixbufDecoderParts.h).

#include "platform/PixbufDecoderParts.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace platform::pixbufdecoder {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// The samples of a pixel for a colour type of the PNG format, when
// `depth` is one of the depths it allows; 0 otherwise.
int SamplesPerPixel(int colourType, int depth) {
    const bool byteDepth = depth == 8 || depth == 16;
    const bool smallDepth = depth == 1 || depth == 2 || depth == 4;
    switch (colourType) {
    case 0: // grey
        return byteDepth || smallDepth ? 1 : 0;
    case 2: // RGB
        return byteDepth ? 3 : 0;
    case 3: // palette
        return depth == 8 || smallDepth ? 1 : 0;
    case 4: // grey and alpha
        return byteDepth ? 2 : 0;
    case 6: // RGBA
        return byteDepth ? 4 : 0;
    default:
        return 0;
    }
}

// The bytes an interlaced picture's image data inflates to: the seven
// passes of Adam7, each of its rows a filter byte and its packed samples.
std::uint64_t InterlacedBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel) {
    static constexpr std::uint64_t kStartX[] = {0, 4, 0, 2, 0, 1, 0}, kStepX[] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr std::uint64_t kStartY[] = {0, 0, 4, 0, 2, 0, 1}, kStepY[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t bytes = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::uint64_t columns =
            width > kStartX[pass] ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : 0;
        const std::uint64_t rows =
            height > kStartY[pass] ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : 0;
        if (columns > 0 && rows > 0)
            bytes += rows * (1 + (columns * bitsPerPixel + 7) / 8);
    }
    return bytes;
}

} // namespace

std::uint64_t PngImageDataBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel,
                                bool interlaced) {
    return interlaced ? InterlacedBytes(width, height, bitsPerPixel)
                      : height * (1 + (width * bitsPerPixel + 7) / 8);
}

// The image data of an interlaced PNG inflated into a scratch buffer, only
// to count it, up to the bytes its rows take.
struct PngWalk::Inflation {
    z_stream stream{};
    bool open = false;
    bool over = false; // the stream ended or broke, or all that is needed came
    std::uint64_t expected = 0, produced = 0;
    std::array<Bytef, 32 * 1024> scratch{};

    ~Inflation() {
        if (open)
            (void)inflateEnd(&stream);
    }

    void Feed(const std::uint8_t* bytes, std::size_t count) {
        if (over || count == 0)
            return;
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(count); // a block at most
        while (stream.avail_in > 0 && !over) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            produced += scratch.size() - stream.avail_out;
            if (produced >= expected || (result != Z_OK && result != Z_BUF_ERROR))
                over = true; // enough, or the stream's end, or damage
            else if (result == Z_BUF_ERROR)
                break; // no progress possible; nothing more to give it here
        }
    }
};

PngWalk::PngWalk() = default;
PngWalk::~PngWalk() = default;

bool PngWalk::Whole() const {
    return Ended() && (!m_inflation || m_inflation->produced >= m_inflation->expected);
}

std::size_t PngWalk::Feed(const std::uint8_t* bytes, std::size_t count) {
    std::size_t used = 0;
    while (used < count && m_phase != Phase::Ended && m_phase != Phase::Broken) {
        const std::uint8_t* next = bytes + used;
        const std::size_t available = count - used;
        switch (m_phase) {
        case Phase::Signature:
        case Phase::Header: {
            const std::size_t part = std::min(available, std::size_t(8) - m_fieldFill);
            std::memcpy(m_field.data() + m_fieldFill, next, part);
            m_fieldFill += part;
            used += part;
            if (m_fieldFill < 8)
                break;
            m_fieldFill = 0;
            if (m_phase == Phase::Signature)
                m_phase = std::equal(m_field.begin(), m_field.begin() + 8, kSignature) ? Phase::Header
                                                                                       : Phase::Broken;
            else
                HeaderRead();
            break;
        }
        case Phase::Data: {
            const std::size_t part = std::min<std::size_t>(available, m_left);
            if (m_type == kIHDR) {
                std::memcpy(m_field.data() + m_fieldFill, next, part); // 13 bytes in all
                m_fieldFill += part;
            } else if (m_type == kIDAT && m_inflation) {
                m_inflation->Feed(next, part);
            }
            m_left -= static_cast<std::uint32_t>(part);
            used += part;
            if (m_left > 0)
                break;
            if (m_type == kIHDR) {
                m_fieldFill = 0;
                if (!ImageHeaderRead()) {
                    m_phase = Phase::Broken;
                    break;
                }
            }
            m_phase = Phase::Crc;
            m_left = 4;
            break;
        }
        case Phase::Crc: {
            const std::size_t part = std::min<std::size_t>(available, m_left);
            m_left -= static_cast<std::uint32_t>(part);
            used += part;
            if (m_left == 0)
                m_phase = m_type == kIEND ? Phase::Ended : Phase::Header;
            break;
        }
        case Phase::Ended:
        case Phase::Broken:
            break;
        }
    }
    return m_phase == Phase::Broken ? 0 : used;
}

void PngWalk::HeaderRead() {
    const std::uint32_t length = BigEndian32(m_field.data());
    m_type = BigEndian32(m_field.data() + 4);
    // PNG's own bound on a chunk's length; and IHDR first, of its
    // 13 bytes.
    if (length > 0x7FFFFFFFu || (m_first != (m_type == kIHDR)) || (m_type == kIHDR && length != 13)) {
        m_phase = Phase::Broken;
        return;
    }
    m_first = false;
    m_left = length;
    m_phase = length > 0 ? Phase::Data : Phase::Crc;
    if (length == 0)
        m_left = 4;
}

bool PngWalk::ImageHeaderRead() {
    const std::uint32_t width = BigEndian32(m_field.data()), height = BigEndian32(m_field.data() + 4);
    const int depth = m_field[8], colourType = m_field[9], interlace = m_field[12];
    const int samples = SamplesPerPixel(colourType, depth);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || samples == 0 ||
        interlace > 1)
        return false;
    if (interlace == 1) {
        m_inflation = std::make_unique<Inflation>();
        if (inflateInit(&m_inflation->stream) != Z_OK)
            return false;
        m_inflation->open = true;
        m_inflation->expected = InterlacedBytes(width, height, std::uint64_t(samples) * std::uint64_t(depth));
    }
    return true;
}

} // namespace platform::pixbufdecoder
