#include "app/album/QXJpegDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXImageSize.h"

#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>

#include <jerror.h>

namespace {

constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Adobe's files store each ink inverted (0 is full ink); others as it is.
inline JSAMPLE InkToColour(unsigned ink, unsigned black, bool inverted) {
    if (inverted)
        return static_cast<JSAMPLE>((ink * black + 127) / 255);
    return static_cast<JSAMPLE>(((255 - ink) * (255 - black) + 127) / 255);
}

} // namespace

QXJpegDecoder::QXJpegDecoder() : m_buffer(kReadBlockBytes) {
    InstallJpegErrorManager(m_errors);
    m_info.err = &m_errors.base;
    m_info.client_data = this;
    m_source.init_source = InitSource;
    m_source.fill_input_buffer = FillInputBuffer;
    m_source.skip_input_data = SkipInputData;
    m_source.resync_to_restart = jpeg_resync_to_restart;
    m_source.term_source = TermSource;
    m_progress.progress_monitor = OnProgress;
}

QXJpegDecoder::~QXJpegDecoder() {
    if (m_made)
        jpeg_destroy_decompress(&m_info);
    if (m_file)
        std::fclose(m_file);
}

QXJpegDecoder& QXJpegDecoder::Of(j_common_ptr info) {
    return *static_cast<QXJpegDecoder*>(info->client_data);
}

void QXJpegDecoder::Fail(bool aborted) {
    m_aborted = aborted;
    std::longjmp(m_errors.jump, 1);
}

void QXJpegDecoder::InitSource(j_decompress_ptr) {}

void QXJpegDecoder::TermSource(j_decompress_ptr) {}

boolean QXJpegDecoder::FillInputBuffer(j_decompress_ptr info) {
    QXJpegDecoder& self = Of(reinterpret_cast<j_common_ptr>(info));
    if (QXAbortScope::IsAbortRequested())
        self.Fail(true);
    std::size_t wanted = self.m_buffer.size();
    if (self.m_consumed + wanted > kQXMaxPictureFileBytes)
        wanted = static_cast<std::size_t>(kQXMaxPictureFileBytes -
                                          std::min(self.m_consumed, kQXMaxPictureFileBytes));
    std::size_t read = wanted > 0 ? std::fread(self.m_buffer.data(), 1, wanted, self.m_file) : 0;
    self.m_consumed += read;
    if (read == 0) {
        if (wanted == 0)
            self.Fail(false); // a file that grew past the bound while it was read
        // The file ends before its end marker: an end marker is made up, as
        // libjpeg's own file reader does, and the rows not read stay grey.
        WARNMS(info, JWRN_JPEG_EOF);
        self.m_buffer[0] = 0xFF;
        self.m_buffer[1] = JPEG_EOI;
        read = 2;
    }
    self.m_source.next_input_byte = self.m_buffer.data();
    self.m_source.bytes_in_buffer = read;
    return TRUE;
}

void QXJpegDecoder::SkipInputData(j_decompress_ptr info, long count) {
    QXJpegDecoder& self = Of(reinterpret_cast<j_common_ptr>(info));
    if (count <= 0)
        return;
    const auto skip = static_cast<std::uint64_t>(count);
    if (skip <= self.m_source.bytes_in_buffer) {
        self.m_source.next_input_byte += skip;
        self.m_source.bytes_in_buffer -= static_cast<std::size_t>(skip);
        return;
    }
    // Past what was read: the file position moves on without reading.
    const std::uint64_t beyond = skip - self.m_source.bytes_in_buffer;
    self.m_source.bytes_in_buffer = 0;
    if (QXAbortScope::IsAbortRequested())
        self.Fail(true);
    if (self.m_consumed + beyond > kQXMaxPictureFileBytes)
        self.Fail(false);
    if (fseeko(self.m_file, static_cast<off_t>(beyond), SEEK_CUR) != 0)
        self.Fail(false);
    self.m_consumed += beyond;
}

void QXJpegDecoder::OnProgress(j_common_ptr info) {
    QXJpegDecoder& self = Of(info);
    if (self.m_info.input_scan_number > kQXJpegScanBound)
        self.Fail(false);
    if (QXAbortScope::IsAbortRequested())
        self.Fail(true);
}

bool QXJpegDecoder::Open(const LQXPath& path) {
    if (m_file || m_made)
        return false; // one file an object
    struct stat status {};
    if (stat(path.GetPath().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > kQXMaxPictureFileBytes)
        return false; // a FIFO would wait for a writer; a huge file is no photo
    m_file = std::fopen(path.GetPath().c_str(), "rbe");
    return m_file && ReadHeader();
}

bool QXJpegDecoder::ReadHeader() {
    if (setjmp(m_errors.jump))
        return false;
    jpeg_create_decompress(&m_info);
    m_made = true;
    m_info.src = &m_source;
    m_info.progress = &m_progress;
    return jpeg_read_header(&m_info, TRUE) == JPEG_HEADER_OK;
}

bool QXJpegDecoder::SetOutput(QXJpegOutput output) {
    if (!m_made)
        return false;
    m_output = output;
    m_printColours = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
    if (m_printColours) {
        m_info.out_color_space = JCS_CMYK; // converted row by row below
        m_components = 3;
    } else if (output == QXJpegOutput::RgbOrGrey && m_info.jpeg_color_space == JCS_GRAYSCALE) {
        m_info.out_color_space = JCS_GRAYSCALE;
        m_components = 1;
    } else {
        m_info.out_color_space = output == QXJpegOutput::Bgr ? JCS_EXT_BGR : JCS_RGB;
        m_components = 3;
    }
    return CalculateOutput();
}

bool QXJpegDecoder::CalculateOutput() {
    if (setjmp(m_errors.jump))
        return false;
    jpeg_calc_output_dimensions(&m_info);
    return m_info.out_color_components == (m_printColours ? 4 : m_components);
}

bool QXJpegDecoder::Start() {
    if (!m_made || m_components == 0)
        return false;
    if (!StartDecompress())
        return false;
    if (m_printColours)
        m_printRow.resize(std::size_t{m_info.output_width} * 4);
    return m_info.output_components == (m_printColours ? 4 : m_components);
}

bool QXJpegDecoder::StartDecompress() {
    if (setjmp(m_errors.jump))
        return false;
    return jpeg_start_decompress(&m_info) == TRUE;
}

bool QXJpegDecoder::ReadAllRows(std::uint8_t* pixels, std::size_t stride) {
    if (!m_made || m_info.output_components == 0)
        return false;
    return ReadRows(pixels, stride);
}

bool QXJpegDecoder::ReadRows(std::uint8_t* pixels, std::size_t stride) {
    if (setjmp(m_errors.jump))
        return false;
    const bool inverted = m_info.saw_Adobe_marker;
    const bool bgr = m_output == QXJpegOutput::Bgr;
    while (m_info.output_scanline < m_info.output_height) {
        std::uint8_t* out = pixels + stride * m_info.output_scanline;
        JSAMPROW row = m_printColours ? m_printRow.data() : out;
        if (jpeg_read_scanlines(&m_info, &row, 1) != 1)
            return false;
        if (!m_printColours)
            continue;
        for (JDIMENSION x = 0; x < m_info.output_width; ++x) {
            const JSAMPLE* ink = m_printRow.data() + std::size_t{x} * 4;
            const JSAMPLE red = InkToColour(ink[0], ink[3], inverted);
            const JSAMPLE green = InkToColour(ink[1], ink[3], inverted);
            const JSAMPLE blue = InkToColour(ink[2], ink[3], inverted);
            std::uint8_t* pixel = out + std::size_t{x} * 3;
            pixel[0] = bgr ? blue : red;
            pixel[1] = green;
            pixel[2] = bgr ? red : blue;
        }
    }
    // What follows the last row (the end marker, a camera's trailer) is
    // not read.
    jpeg_abort_decompress(&m_info);
    return true;
}
