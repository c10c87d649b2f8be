#include "framework/core/QXImageSize.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXReadOnlyFile.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// Reads exactly `count` bytes; false on a short read or a failed stream.
bool ReadBytes(std::istream& stream, std::uint8_t* bytes, size_t count) {
    stream.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    return !stream.fail() && static_cast<size_t>(stream.gcount()) == count;
}

// Moves `count` bytes on; false when fewer than that many bytes are left.
bool SkipBytes(std::istream& stream, std::uint32_t count) {
    // A seek past the end succeeds on a file stream, so read what is
    // skipped: ignore() tells exactly how far it got.
    stream.ignore(static_cast<std::streamsize>(count));
    return static_cast<std::uint64_t>(stream.gcount()) == count && !stream.fail();
}

std::uint32_t BigEndian16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t LittleEndian16(const std::uint8_t* p) {
    return (std::uint32_t{p[1]} << 8) | p[0];
}
std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

bool ReadPNGSize(std::istream& stream, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    if (stream.fail())
        return false;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const std::uint8_t kHeaderChunk[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::uint8_t bytes[24];
    if (!ReadBytes(stream, bytes, sizeof(bytes)) || std::memcmp(bytes, kSignature, 8) != 0 ||
        std::memcmp(bytes + 8, kHeaderChunk, 8) != 0)
        return false;
    width = BigEndian32(bytes + 16);
    height = BigEndian32(bytes + 20);
    return true;
}

// Every start-of-frame marker C0-CF carries the frame's size, except C4
// (Huffman tables), C8 (reserved for extensions) and CC (arithmetic coding
// conditioning), which share the range.
bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The next marker the way libjpeg finds it: whatever comes before an FF is
// skipped, so are FF fill bytes, and FF 00 is a stuffed zero of entropy-coded
// data, not a marker. False at the end of the stream.
bool NextJPEGMarker(std::istream& stream, std::uint8_t& marker) {
    std::uint8_t byte = 0;
    for (;;) {
        do {
            if (!ReadBytes(stream, &byte, 1))
                return false;
        } while (byte != 0xFF);
        do {
            if (!ReadBytes(stream, &byte, 1))
                return false;
        } while (byte == 0xFF);
        if (byte != 0x00) {
            marker = byte;
            return true;
        }
    }
}

// The markers libjpeg reads past by their segment length before a frame
// header: tables (DHT, DAC, DQT, DRI), DNL, APP0-APP15 and COM.
bool IsSegmentWithLength(std::uint8_t marker) {
    return marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDC || marker == 0xDD ||
           (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// Walks the markers as libjpeg's header reader does, so that the frame found
// here is the one the decoder decodes: TEM (01) and RST0-RST7 (D0-D7) have no
// length; another SOI, an EOI or a scan before any frame header, and a marker
// the decoder does not know, end the walk (the decoder gives up there too).
bool ReadJPEGSize(std::istream& stream, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    if (stream.fail())
        return false;
    std::uint8_t bytes[4];
    if (!ReadBytes(stream, bytes, 2) || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    for (;;) {
        std::uint8_t marker = 0;
        if (!NextJPEGMarker(stream, marker))
            return false; // the end before a frame header
        if (IsFrameHeader(marker)) {
            // Segment length (2) and sample precision (1), then the height
            // and the width.
            if (!SkipBytes(stream, 3) || !ReadBytes(stream, bytes, 4))
                return false;
            height = BigEndian16(bytes);
            width = BigEndian16(bytes + 2);
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (!IsSegmentWithLength(marker) || !ReadBytes(stream, bytes, 2))
            return false;
        // The length counts its own two bytes; the decoder skips nothing for
        // a smaller one.
        std::uint32_t length = BigEndian16(bytes);
        if (length > 2 && !SkipBytes(stream, length - 2))
            return false;
    }
}

bool ReadGIFSize(std::istream& stream, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    if (stream.fail())
        return false;
    std::uint8_t bytes[10];
    if (!ReadBytes(stream, bytes, sizeof(bytes)) || std::memcmp(bytes, "GIF8", 4) != 0 ||
        !((bytes[4] == '7' || bytes[4] == '9') && bytes[5] == 'a'))
        return false;
    width = LittleEndian16(bytes + 6);
    height = LittleEndian16(bytes + 8);
    return true;
}

bool ReadBMPSize(std::istream& stream, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    if (stream.fail())
        return false;
    // File header (14 bytes: "BM", file size, reserved, pixel offset), then
    // the bitmap header, which starts with its own size.
    std::uint8_t bytes[26];
    if (!ReadBytes(stream, bytes, 18) || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    std::uint32_t headerSize = LittleEndian32(bytes + 14);
    if (headerSize == 12) {
        // The old core header: unsigned 16-bit width and height.
        if (!ReadBytes(stream, bytes + 18, 4))
            return false;
        width = LittleEndian16(bytes + 18);
        height = LittleEndian16(bytes + 20);
    } else if (headerSize >= 16) {
        // Every later header: signed 32-bit width and height; a negative
        // height marks a picture stored top row first.
        if (!ReadBytes(stream, bytes + 18, 8))
            return false;
        auto w = static_cast<std::int32_t>(LittleEndian32(bytes + 18));
        auto h = static_cast<std::int32_t>(LittleEndian32(bytes + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return false;
        width = static_cast<std::uint32_t>(w);
        height = static_cast<std::uint32_t>(h < 0 ? -h : h);
    } else {
        return false;
    }
    if (width == 0 || height == 0) {
        width = height = 0;
        return false;
    }
    return true;
}

// Whether the work that walks a file should stop: a QXAbortScope of the
// calling thread is asked once every 1024 steps of the walk, which `steps`
// counts.
bool WalkAborted(std::uint32_t& steps) {
    return (++steps & 1023) == 0 && QXAbortScope::IsAbortRequested();
}

// Skips a chain of data sub-blocks up to its zero-length end; false when the
// stream ends first. `aborted` is set when the walk was stopped inside it.
bool SkipSubBlocks(std::istream& stream, std::uint32_t& steps, bool& aborted) {
    std::uint8_t size = 0;
    for (;;) {
        if (WalkAborted(steps)) {
            aborted = true;
            return false;
        }
        if (!ReadBytes(stream, &size, 1))
            return false;
        if (size == 0)
            return true;
        if (!SkipBytes(stream, size))
            return false;
    }
}

} // namespace

const wchar_t* ImageTypeExtension(QXImageType type) {
    switch (type) {
    case QXImageType::PNG:
        return L"png";
    case QXImageType::JPEG:
        return L"jpg";
    case QXImageType::GIF:
        return L"gif";
    case QXImageType::BMP:
        return L"bmp";
    case QXImageType::Unknown:
        break;
    }
    return nullptr;
}

bool DetectImageType(std::istream& stream, QXImageType& type) {
    type = QXImageType::Unknown;
    try {
        if (stream.fail())
            return false;
        stream.seekg(0, std::ios::end);
        std::streamoff size = stream.tellg();
        if (stream.fail() || size < 0)
            return false;
        if (size < 4)
            return true;
        stream.seekg(0, std::ios::beg);
        std::uint8_t bytes[4];
        bool read = ReadBytes(stream, bytes, sizeof(bytes));
        stream.clear();
        stream.seekg(0, std::ios::beg);
        if (!read || stream.fail())
            return false;
        if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
            type = QXImageType::JPEG;
        else if (std::memcmp(bytes, "GIF8", 4) == 0)
            type = QXImageType::GIF;
        else if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
            type = QXImageType::PNG;
        else if (bytes[0] == 'B' && bytes[1] == 'M')
            type = QXImageType::BMP;
        return true;
    } catch (...) {
        type = QXImageType::Unknown;
        return false;
    }
}

bool GetImageSizeFromStream(std::istream& stream, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    try {
        QXImageType type;
        if (!DetectImageType(stream, type))
            return false;
        switch (type) {
        case QXImageType::PNG:
            return ReadPNGSize(stream, width, height);
        case QXImageType::JPEG:
            return ReadJPEGSize(stream, width, height);
        case QXImageType::GIF:
            return ReadGIFSize(stream, width, height);
        case QXImageType::BMP:
            return ReadBMPSize(stream, width, height);
        case QXImageType::Unknown:
            break;
        }
    } catch (...) {
        width = height = 0;
    }
    return false;
}

bool GetImageSize(const LQXPath& path, std::uint32_t& width, std::uint32_t& height) {
    width = height = 0;
    try {
        // Opened once, never waiting for a FIFO's writer; a header lies in
        // the first bytes, however large the file.
        QXReadOnlyFile file;
        if (!file.Open(path, kQXMaxPictureFileBytes))
            return false;
        QXReadOnlyFileStream stream(file, kQXMaxPictureFileBytes);
        return GetImageSizeFromStream(stream, width, height);
    } catch (...) {
        width = height = 0;
        return false;
    }
}

bool IsDecodablePictureSize(std::uint64_t width, std::uint64_t height) {
    return width >= 1 && height >= 1 && width <= kQXMaxPictureSide && height <= kQXMaxPictureSide &&
           width * height <= kQXMaxPicturePixels;
}

bool ProbeDecodablePicture(const LQXPath& path, std::uint32_t& width, std::uint32_t& height) {
    return GetImageSize(path, width, height) && IsDecodablePictureSize(width, height);
}

QXWorkOutcome WalkGifFrames(std::istream& stream, std::uint64_t& trailerEnd) {
    trailerEnd = 0;
    std::uint32_t steps = 0;
    bool aborted = false;
    bool undecodable = false; // a frame past the bound: the walk goes on to the end
    // The walk ends, at the trailer or wherever the file stops being a GIF.
    const auto end = [&stream, &trailerEnd, &undecodable](bool trailer) {
        if (trailer) {
            const std::streamoff at = stream.tellg();
            trailerEnd = at > 0 ? static_cast<std::uint64_t>(at) : 0;
        }
        return undecodable ? QXWorkOutcome::Failed : QXWorkOutcome::Done;
    };
    try {
        stream.clear();
        if (!stream.seekg(0))
            return QXWorkOutcome::Failed;
        std::uint8_t header[13];
        if (!ReadBytes(stream, header, sizeof header) || header[0] != 'G' || header[1] != 'I' ||
            header[2] != 'F')
            return QXWorkOutcome::Failed;
        if ((header[10] & 0x80) && !SkipBytes(stream, 3u << ((header[10] & 0x07) + 1)))
            return end(false); // cut inside the colour table: no frame to decode
        for (;;) {
            if (WalkAborted(steps))
                return QXWorkOutcome::Stopped;
            std::uint8_t block = 0;
            if (!ReadBytes(stream, &block, 1))
                return end(false);
            if (block == 0x3B)
                return end(true);
            if (block == 0x21) {
                std::uint8_t label = 0;
                if (!ReadBytes(stream, &label, 1) || !SkipSubBlocks(stream, steps, aborted))
                    return aborted ? QXWorkOutcome::Stopped : end(false);
            } else if (block == 0x2C) {
                std::uint8_t descriptor[9];
                if (!ReadBytes(stream, descriptor, sizeof descriptor))
                    return end(false);
                if (!IsDecodablePictureSize(LittleEndian16(descriptor + 4), LittleEndian16(descriptor + 6)))
                    undecodable = true;
                if ((descriptor[8] & 0x80) && !SkipBytes(stream, 3u << ((descriptor[8] & 0x07) + 1)))
                    return end(false);
                std::uint8_t codeSize = 0;
                if (!ReadBytes(stream, &codeSize, 1) || !SkipSubBlocks(stream, steps, aborted))
                    return aborted ? QXWorkOutcome::Stopped : end(false);
            } else {
                return end(false); // not a block: decoders stop here
            }
        }
    } catch (...) {
        return QXWorkOutcome::Failed;
    }
}

bool AreGifFramesDecodable(std::istream& stream) {
    std::uint64_t trailerEnd = 0;
    return WalkGifFrames(stream, trailerEnd) == QXWorkOutcome::Done;
}
