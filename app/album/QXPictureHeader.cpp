#include "app/album/QXPictureHeader.h"

#include "app/album/QXJpegDecoder.h"
#include "framework/core/QXAbortScope.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads a file a block at a time.
class ByteReader {
public:
    explicit ByteReader(std::FILE* file) : m_file(file) {}

    // The next byte, or -1 at the end of the file, past the byte bound of
    // picture files, or once the calling thread's QXAbortScope asks to stop
    // (asked at each block; Stopped() tells).
    int Next() {
        if (m_at == m_size) {
            if (m_read >= kQXMaxPictureFileBytes)
                return -1;
            if (QXAbortScope::IsAbortRequested()) {
                m_stopped = true;
                return -1;
            }
            m_size = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
            m_read += m_size;
            m_at = 0;
            if (m_size == 0)
                return -1;
        }
        return m_buffer[m_at++];
    }

    // Skips `count` bytes; false when the file ends first.
    bool Skip(std::size_t count) {
        for (; count > 0; --count)
            if (Next() < 0)
                return false;
        return true;
    }

    bool Stopped() const { return m_stopped; }

private:
    std::FILE* m_file;
    bool m_stopped = false;
    unsigned char m_buffer[65536];
    std::size_t m_size = 0;
    std::size_t m_at = 0;
    std::uint64_t m_read = 0;
};

// Whether the path names a regular file (never a FIFO, which would wait
// for a writer) within the byte bound of picture files.
bool IsPictureFileWithinBound(const LQXPath& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.GetPath(), error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path.GetPath(), error);
    return !error && size <= kQXMaxPictureFileBytes;
}

} // namespace

bool ReadPictureHeader(const LQXPath& path, QXPictureHeader& header) {
    header = {};
    try {
        if (!IsPictureFileWithinBound(path))
            return false;
        QXImageType type = QXImageType::Unknown;
        std::uint32_t width = 0, height = 0;
        {
            std::ifstream stream(path.GetPath(), std::ios::binary);
            if (!stream || !DetectImageType(stream, type) || type == QXImageType::Unknown)
                return false;
            if (type != QXImageType::JPEG && !GetImageSizeFromStream(stream, width, height))
                return false;
        }
        QXPictureHeader read;
        read.type = type;
        read.width = width;
        read.height = height;
        if (type == QXImageType::JPEG) {
            QXJpegDecoder decoder;
            if (!decoder.Open(path))
                return false;
            read.width = decoder.Info().image_width;
            read.height = decoder.Info().image_height;
            read.heldCoefficientBytes = JpegHeldCoefficientBytes(decoder.Info());
            read.printColours =
                decoder.Info().jpeg_color_space == JCS_CMYK || decoder.Info().jpeg_color_space == JCS_YCCK;
        }
        header = read;
        return true;
    } catch (const std::exception&) {
        header = {};
        return false;
    }
}

bool IsDecodablePictureFile(const LQXPath& path, const QXPictureHeader& header) {
    if (!IsDecodablePictureSize(header.width, header.height))
        return false;
    if (header.type != QXImageType::GIF)
        return true;
    std::ifstream stream(path.GetPath(), std::ios::binary);
    return stream && AreGifFramesDecodable(stream);
}

bool ProbeDecodablePictureFile(const LQXPath& path, std::uint32_t& width, std::uint32_t& height) {
    QXPictureHeader header;
    const bool read = ReadPictureHeader(path, header);
    width = header.width;
    height = header.height;
    return read && IsDecodablePictureFile(path, header);
}

std::uint64_t CacheFileByteBound(std::uint32_t width, std::uint32_t height) {
    return std::uint64_t{width} * height * 4 + 256 * 1024;
}

bool IsWithinCacheFileByteBound(const LQXPath& path, std::uint32_t width, std::uint32_t height) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.GetPath(), error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path.GetPath(), error);
    return !error && size <= CacheFileByteBound(width, height);
}

QXJpegEnd CheckJpegEnd(const LQXPath& path) {
    if (!IsPictureFileWithinBound(path))
        return QXJpegEnd::Whole; // no picture of its own: the content check refuses it anyway
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.GetPath().c_str(), "rbe"));
    if (!file)
        return QXJpegEnd::Whole;
    auto reader = std::make_unique<ByteReader>(file.get());
    const auto cut = [&reader] { return reader->Stopped() ? QXJpegEnd::Stopped : QXJpegEnd::CutShort; };
    if (reader->Next() != 0xFF || reader->Next() != 0xD8)
        return reader->Stopped() ? QXJpegEnd::Stopped : QXJpegEnd::Whole; // not a JPEG
    // Markers and their segments; between them the scans' coded data, in
    // which a 0xFF byte is always followed by 0x00 or a restart marker.
    for (int byte = reader->Next(); byte >= 0; byte = reader->Next()) {
        if (byte != 0xFF)
            continue;
        int marker = reader->Next();
        while (marker == 0xFF) // fill bytes
            marker = reader->Next();
        if (marker < 0)
            return cut();
        if (marker == 0xD9)
            return QXJpegEnd::Whole; // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // stuffed byte, or a marker without a segment
        const int high = reader->Next();
        const int low = reader->Next();
        if (low < 0)
            return cut();
        const std::size_t length = static_cast<std::size_t>(high) << 8 | static_cast<std::size_t>(low);
        if (length < 2 || !reader->Skip(length - 2))
            return cut();
    }
    return cut();
}

std::uint64_t JpegHeldCoefficientBytes(jpeg_decompress_struct& decompressor) {
    if (!jpeg_has_multiple_scans(&decompressor))
        return 0;
    // One block of 64 coefficients, two bytes each, for every 8 x 8 block of
    // every component (libjpeg sizes each component's blocks in
    // jpeg_read_header).
    std::uint64_t blocks = 0;
    for (int i = 0; i < decompressor.num_components; ++i) {
        const jpeg_component_info& component = decompressor.comp_info[i];
        blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return blocks * sizeof(JBLOCK);
}

std::uint64_t PictureDecodeBytes(const QXPictureHeader& header, std::uint64_t decodedPixels,
                                 std::uint64_t bytesPerPixel) {
    return decodedPixels * bytesPerPixel + header.heldCoefficientBytes;
}
