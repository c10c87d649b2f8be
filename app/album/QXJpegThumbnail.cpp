#include "app/album/QXJpegThumbnail.h"

#include "app/album/QXFitSize.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXJpegErrors.h"
#include "app/album/QXPictureFile.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXImageSize.h"

#include <cstdint>
#include <vector>

namespace {

// A decoded picture: rows of width x components bytes.
struct DecodedPicture {
    std::vector<JSAMPLE> pixels;
    int width = 0;
    int height = 0;
    int components = 0;
};

// The outcome of a decoder that gave no picture: a file it refused is kept
// as refused, so no later road decodes it again; a stop says nothing of the
// file.
QXWorkOutcome Refusal(const QXJpegDecoder& decoder, QXPictureFile& file) {
    if (decoder.WasAborted())
        return QXWorkOutcome::Stopped;
    file.KeepRefused();
    return QXWorkOutcome::Failed;
}

// Decodes a JPEG file scaled towards the thumbnail's size: the scaled
// picture, and the thumbnail's own size in `targetWidth` x `targetHeight`.
QXWorkOutcome DecodeScaled(QXPictureFile& file, DecodedPicture& picture, int& targetWidth,
                           int& targetHeight) {
    // What the program knows of the file already: one it refused, or one
    // that is no JPEG (a JPEG begins with its start marker and another
    // marker, on every road), is not decoded again.
    QXPictureHeader header;
    const QXWorkOutcome known = file.ReadHeader(header);
    if (known != QXWorkOutcome::Done)
        return known;
    if (header.type != QXImageType::JPEG)
        return QXWorkOutcome::Failed;
    QXJpegDecoder decoder;
    if (!decoder.Open(file.File()))
        return Refusal(decoder, file);
    jpeg_decompress_struct& info = decoder.Info();
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    // A header may claim anything up to 65500 x 65500: what no camera makes
    // is refused before any buffer (a progressive file keeps all its
    // coefficients, two bytes a sample, whatever the scale).
    if (width <= 0 || height <= 0 || !IsDecodablePictureSize(std::uint64_t(width), std::uint64_t(height)) ||
        !JpegThumbnailSize(width, height, targetWidth, targetHeight))
        return QXWorkOutcome::Failed;
    if (width >= 300 || height >= 300) {
        info.scale_num = 300;
        info.scale_denom = static_cast<unsigned>(width > height ? width : height);
    }
    info.two_pass_quantize = FALSE;
    info.dither_mode = JDITHER_ORDERED;
    info.desired_number_of_colors = 216;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    if (!decoder.SetOutput(QXJpegOutput::RgbOrGrey))
        return Refusal(decoder, file);
    // The scaled picture, and every coefficient when the file has several
    // scans (a progressive one keeps them all, whatever the scale); held
    // until the thumbnail is written.
    const QXDecodeTicket ticket(std::uint64_t{info.output_width} * info.output_height *
                                    static_cast<std::uint64_t>(info.out_color_components) +
                                JpegHeldCoefficientBytes(info));
    if (!ticket.Held())
        return QXWorkOutcome::Stopped; // stopped while it waited
    if (!decoder.Start())
        return Refusal(decoder, file);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.components = decoder.OutputComponents();
    if (picture.width <= 0 || picture.height <= 0)
        return QXWorkOutcome::Failed;
    picture.pixels.resize(std::size_t(picture.width) * picture.height * picture.components);
    if (!decoder.ReadAllRows(picture.pixels.data(), std::size_t(picture.width) * picture.components))
        return Refusal(decoder, file);
    return QXWorkOutcome::Done;
}

// Everything the encoder holds while it runs; freed by its destructor, so an
// error jump that leaves a step frees nothing twice and leaks nothing. The
// steps keep no C++ objects with destructors in the frames a jump leaves.
class JpegThumbnailWriter {
public:
    ~JpegThumbnailWriter() {
        if (m_compressorMade)
            jpeg_destroy_compress(&m_compressor);
        if (m_target)
            std::fclose(m_target);
    }

    bool Encode(const LQXPath& target, const std::vector<JSAMPLE>& pixels, int width, int height,
                int components);

private:
    bool WriteAllRows(const std::vector<JSAMPLE>& pixels, int width, int height, int components);

    jpeg_compress_struct m_compressor{};
    JpegErrorManager m_errors{};
    bool m_compressorMade = false;
    std::FILE* m_target = nullptr;
};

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
    return MakeJpegThumbnail(source, target) == QXWorkOutcome::Done;
}

QXWorkOutcome MakeJpegThumbnail(const LQXPath& source, const LQXPath& target, QXFileIdentity* madeFrom) {
    QXPictureFile file;
    if (!file.Open(source))
        return QXWorkOutcome::Failed;
    if (madeFrom)
        *madeFrom = QXFileIdentity::Of(file.File().Status());
    return MakeJpegThumbnail(file, target);
}

QXWorkOutcome MakeJpegThumbnail(QXPictureFile& file, const LQXPath& target) {
    try {
        DecodedPicture picture;
        int targetWidth = 0, targetHeight = 0;
        const QXWorkOutcome decoded = DecodeScaled(file, picture, targetWidth, targetHeight);
        if (decoded != QXWorkOutcome::Done)
            return decoded;
        std::vector<JSAMPLE> pixels = ResampleNearest(picture, targetWidth, targetHeight);
        picture.pixels = {};
        bool written = false;
        {
            JpegThumbnailWriter writer;
            written = writer.Encode(target, pixels, targetWidth, targetHeight, picture.components);
        }
        if (!written)
            (void)target.RemoveFile(); // a half-written thumbnail must not stay
        return written ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
    } catch (const std::bad_alloc&) {
        return QXWorkOutcome::Failed;
    }
}
