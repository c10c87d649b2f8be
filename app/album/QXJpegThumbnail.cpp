#include "app/album/QXJpegThumbnail.h"

#include "app/album/QXFitSize.h"
#include "app/album/QXJpegErrors.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXImageSize.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// A decoded picture: rows of width x components bytes.
struct DecodedPicture {
    std::vector<JSAMPLE> pixels;
    int width = 0;
    int height = 0;
    int components = 0;
};

// Everything the writer holds while it runs; freed by its destructor, so an
// error jump that leaves a step frees nothing twice and leaks nothing. The
// steps keep no C++ objects with destructors in the frames a jump leaves.
class JpegThumbnailWriter {
public:
    ~JpegThumbnailWriter() {
        if (m_decompressorMade)
            jpeg_destroy_decompress(&m_decompressor);
        if (m_compressorMade)
            jpeg_destroy_compress(&m_compressor);
        if (m_source)
            std::fclose(m_source);
        if (m_target)
            std::fclose(m_target);
    }

    bool Decode(const LQXPath& source, DecodedPicture& picture, int& targetWidth, int& targetHeight);
    bool Encode(const LQXPath& target, const std::vector<JSAMPLE>& pixels, int width, int height,
                int components);

private:
    bool ReadHeaderAndStart(int& width, int& height);
    bool ReadAllRows(DecodedPicture& picture);
    bool WriteAllRows(const std::vector<JSAMPLE>& pixels, int width, int height, int components);

    jpeg_decompress_struct m_decompressor{};
    jpeg_compress_struct m_compressor{};
    JpegErrorManager m_errors{};
    bool m_decompressorMade = false;
    bool m_compressorMade = false;
    std::FILE* m_source = nullptr;
    std::FILE* m_target = nullptr;
    // The decode's share of the process's decode budget, from its start to
    // the writer's end.
    std::optional<QXDecodeTicket> m_ticket;
};

bool JpegThumbnailWriter::ReadHeaderAndStart(int& width, int& height) {
    if (setjmp(m_errors.jump))
        return false;
    jpeg_stdio_src(&m_decompressor, m_source);
    if (jpeg_read_header(&m_decompressor, TRUE) != JPEG_HEADER_OK)
        return false;
    width = static_cast<int>(m_decompressor.image_width);
    height = static_cast<int>(m_decompressor.image_height);
    // A header may claim anything up to 65500 x 65500: what no camera makes
    // is refused before any buffer (a progressive file keeps all its
    // coefficients, two bytes a sample, whatever the scale).
    if (width <= 0 || height <= 0 || !IsDecodablePictureSize(std::uint64_t(width), std::uint64_t(height)))
        return false;
    if (width >= 300 || height >= 300) {
        m_decompressor.scale_num = 300;
        m_decompressor.scale_denom = static_cast<unsigned>(width > height ? width : height);
    }
    if (m_decompressor.jpeg_color_space != JCS_GRAYSCALE)
        m_decompressor.out_color_space = JCS_RGB;
    m_decompressor.two_pass_quantize = FALSE;
    m_decompressor.dither_mode = JDITHER_ORDERED;
    m_decompressor.desired_number_of_colors = 216;
    m_decompressor.dct_method = JDCT_IFAST;
    m_decompressor.do_fancy_upsampling = FALSE;
    jpeg_calc_output_dimensions(&m_decompressor);
    // The scaled picture, and every coefficient when the file has several
    // scans (a progressive one keeps them all, whatever the scale).
    m_ticket.emplace(std::uint64_t{m_decompressor.output_width} * m_decompressor.output_height *
                         static_cast<std::uint64_t>(m_decompressor.out_color_components) +
                     JpegHeldCoefficientBytes(m_decompressor));
    if (!m_ticket->Held())
        return false; // the work was stopped while it waited
    return jpeg_start_decompress(&m_decompressor) == TRUE;
}

bool JpegThumbnailWriter::ReadAllRows(DecodedPicture& picture) {
    if (setjmp(m_errors.jump))
        return false;
    std::size_t stride = std::size_t(picture.width) * picture.components;
    while (m_decompressor.output_scanline < m_decompressor.output_height) {
        JSAMPROW row = picture.pixels.data() + stride * m_decompressor.output_scanline;
        if (jpeg_read_scanlines(&m_decompressor, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&m_decompressor);
    return true;
}

bool JpegThumbnailWriter::Decode(const LQXPath& source, DecodedPicture& picture, int& targetWidth,
                                 int& targetHeight) {
    InstallJpegErrorManager(m_errors);
    m_decompressor.err = &m_errors.base;
    if (setjmp(m_errors.jump))
        return false;
    jpeg_create_decompress(&m_decompressor);
    m_decompressorMade = true;
    m_source = std::fopen(source.GetPath().c_str(), "rbe");
    if (!m_source)
        return false;
    int width = 0, height = 0;
    if (!ReadHeaderAndStart(width, height) || !JpegThumbnailSize(width, height, targetWidth, targetHeight))
        return false;
    picture.width = static_cast<int>(m_decompressor.output_width);
    picture.height = static_cast<int>(m_decompressor.output_height);
    picture.components = m_decompressor.output_components;
    if (picture.width <= 0 || picture.height <= 0 || (picture.components != 1 && picture.components != 3))
        return false;
    picture.pixels.resize(std::size_t(picture.width) * picture.height * picture.components);
    if (!ReadAllRows(picture))
        return false;
    jpeg_destroy_decompress(&m_decompressor);
    m_decompressorMade = false;
    return true;
}

bool JpegThumbnailWriter::WriteAllRows(const std::vector<JSAMPLE>& pixels, int width, int height,
                                       int components) {
    if (setjmp(m_errors.jump))
        return false;
    jpeg_stdio_dest(&m_compressor, m_target);
    m_compressor.image_width = static_cast<JDIMENSION>(width);
    m_compressor.image_height = static_cast<JDIMENSION>(height);
    m_compressor.input_components = components;
    m_compressor.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&m_compressor);
    jpeg_start_compress(&m_compressor, TRUE);
    std::size_t stride = std::size_t(width) * components;
    while (m_compressor.next_scanline < m_compressor.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(pixels.data()) + stride * m_compressor.next_scanline;
        jpeg_write_scanlines(&m_compressor, &row, 1);
    }
    jpeg_finish_compress(&m_compressor);
    return true;
}

bool JpegThumbnailWriter::Encode(const LQXPath& target, const std::vector<JSAMPLE>& pixels, int width,
                                 int height, int components) {
    InstallJpegErrorManager(m_errors);
    m_compressor.err = &m_errors.base;
    if (setjmp(m_errors.jump))
        return false;
    jpeg_create_compress(&m_compressor);
    m_compressorMade = true;
    m_target = std::fopen(target.GetPath().c_str(), "wbe");
    if (!m_target)
        return false;
    if (!WriteAllRows(pixels, width, height, components))
        return false;
    int closed = std::fclose(m_target);
    m_target = nullptr;
    return closed == 0;
}

// Nearest-neighbour resampling: output column i takes source column
// trunc(i x (width / targetWidth)), output row j source row
// trunc(height / targetHeight x j), the quotients in double precision.
std::vector<JSAMPLE> ResampleNearest(const DecodedPicture& picture, int targetWidth, int targetHeight) {
    const int components = picture.components;
    std::vector<JSAMPLE> out(std::size_t(targetWidth) * targetHeight * components);
    double columnStep = static_cast<double>(picture.width) / targetWidth;
    double rowStep = static_cast<double>(picture.height) / targetHeight;
    std::vector<int> columns(targetWidth);
    for (int i = 0; i < targetWidth; ++i)
        columns[i] = std::min(picture.width - 1, static_cast<int>(i * columnStep));
    for (int j = 0; j < targetHeight; ++j) {
        int sourceRow = std::min(picture.height - 1, static_cast<int>(rowStep * j));
        const JSAMPLE* from = picture.pixels.data() + std::size_t(sourceRow) * picture.width * components;
        JSAMPLE* to = out.data() + std::size_t(j) * targetWidth * components;
        for (int i = 0; i < targetWidth; ++i)
            for (int c = 0; c < components; ++c)
                to[i * components + c] = from[columns[i] * components + c];
    }
    return out;
}

} // namespace

bool MakeJpegThumbnailFile(const LQXPath& source, const LQXPath& target) {
    try {
        DecodedPicture picture;
        int targetWidth = 0, targetHeight = 0;
        {
            JpegThumbnailWriter reader;
            if (!reader.Decode(source, picture, targetWidth, targetHeight))
                return false;
        }
        std::vector<JSAMPLE> pixels = ResampleNearest(picture, targetWidth, targetHeight);
        picture.pixels = {};
        bool written = false;
        {
            JpegThumbnailWriter writer;
            written = writer.Encode(target, pixels, targetWidth, targetHeight, picture.components);
        }
        if (!written)
            (void)target.RemoveFile(); // a half-written thumbnail must not stay
        return written;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
