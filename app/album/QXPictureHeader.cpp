#include "app/album/QXPictureHeader.h"

#include "app/album/QXJpegErrors.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The JPEG's size and held coefficients from libjpeg's header reader.
class JpegHeaderReader {
public:
    ~JpegHeaderReader() {
        if (m_made)
            jpeg_destroy_decompress(&m_decompressor);
    }

    bool Read(std::FILE* file, QXPictureHeader& header) {
        InstallJpegErrorManager(m_errors);
        m_decompressor.err = &m_errors.base;
        if (setjmp(m_errors.jump))
            return false;
        jpeg_create_decompress(&m_decompressor);
        m_made = true;
        jpeg_stdio_src(&m_decompressor, file);
        if (jpeg_read_header(&m_decompressor, TRUE) != JPEG_HEADER_OK)
            return false;
        header.width = m_decompressor.image_width;
        header.height = m_decompressor.image_height;
        header.heldCoefficientBytes = JpegHeldCoefficientBytes(m_decompressor);
        return true;
    }

private:
    jpeg_decompress_struct m_decompressor{};
    JpegErrorManager m_errors{};
    bool m_made = false;
};

// Reads a file a block at a time.
class ByteReader {
public:
    explicit ByteReader(std::FILE* file) : m_file(file) {}

    // The next byte, or -1 at the end of the file.
    int Next() {
        if (m_at == m_size) {
            m_size = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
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

private:
    std::FILE* m_file;
    unsigned char m_buffer[65536];
    std::size_t m_size = 0;
    std::size_t m_at = 0;
};

} // namespace

bool ReadPictureHeader(const LQXPath& path, QXPictureHeader& header) {
    header = {};
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path.GetPath(), error))
            return false; // a FIFO would wait for a writer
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
            std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.GetPath().c_str(), "rbe"));
            if (!file || !JpegHeaderReader().Read(file.get(), read))
                return false;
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

bool IsJpegCutShort(const LQXPath& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.GetPath(), error))
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.GetPath().c_str(), "rbe"));
    if (!file)
        return false;
    auto reader = std::make_unique<ByteReader>(file.get());
    if (reader->Next() != 0xFF || reader->Next() != 0xD8)
        return false; // not a JPEG
    // Markers and their segments; between them the scans' coded data, in
    // which a 0xFF byte is always followed by 0x00 or a restart marker.
    for (int byte = reader->Next(); byte >= 0; byte = reader->Next()) {
        if (byte != 0xFF)
            continue;
        int marker = reader->Next();
        while (marker == 0xFF) // fill bytes
            marker = reader->Next();
        if (marker < 0)
            return true;
        if (marker == 0xD9)
            return false; // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // stuffed byte, or a marker without a segment
        const int high = reader->Next();
        const int low = reader->Next();
        if (low < 0)
            return true;
        const std::size_t length = static_cast<std::size_t>(high) << 8 | static_cast<std::size_t>(low);
        if (length < 2 || !reader->Skip(length - 2))
            return true;
    }
    return true;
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
