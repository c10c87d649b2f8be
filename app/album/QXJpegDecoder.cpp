#include "app/album/QXJpegDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXImageSize.h"

#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>

#include <jerror.h>
// The marker reader's state (bytes passed over while it looks for a
// marker), which libjpeg leaves open to applications.
#include <jpegint.h>

namespace {

constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Adobe's files store each ink inverted (0 is full ink); others as it is.
inline JSAMPLE InkToColour(unsigned ink, unsigned black, bool inverted) {
    if (inverted)
        return static_cast<JSAMPLE>((ink * black + 127) / 255);
    return static_cast<JSAMPLE>(((255 - ink) * (255 - black) + 127) / 255);
}

} // namespace

std::uint64_t JpegParsedByteBound(std::uint64_t width, std::uint64_t height) {
    return kQXJpegStrayByteBound + 16 * width * height;
}

bool HasJpegSignature(const unsigned char* bytes, std::size_t count) {
    return count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

QXJpegDecoder::QXJpegDecoder() : m_buffer(kReadBlockBytes) {
    InstallJpegErrorManager(m_errors);
    m_errors.base.emit_message = OnMessage;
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
}

QXJpegDecoder& QXJpegDecoder::Of(j_common_ptr info) {
    return *static_cast<QXJpegDecoder*>(info->client_data);
}

void QXJpegDecoder::Fail(Stop why) {
    m_aborted = why == Stop::Aborted;
    m_bounded = why == Stop::Bounded;
    std::longjmp(m_errors.jump, 1);
}

void QXJpegDecoder::InitSource(j_decompress_ptr) {}

void QXJpegDecoder::TermSource(j_decompress_ptr) {}

void QXJpegDecoder::OnMessage(j_common_ptr info, int level) {
    // Warnings and traces are not printed: damaged files are expected. The
    // bytes passed over before a marker are counted towards their bound.
    QXJpegDecoder& self = Of(info);
    if (level < 0 && info->err->msg_code == JWRN_EXTRANEOUS_DATA)
        self.m_strayReported += static_cast<unsigned>(info->err->msg_parm.i[0]);
}

std::uint64_t QXJpegDecoder::StrayBytes() const {
    return m_strayReported + (m_info.marker ? m_info.marker->discarded_bytes : 0);
}

void QXJpegDecoder::EndOfData() {
    if (!m_ended)
        WARNMS(&m_info, JWRN_JPEG_EOF);
    m_ended = true;
    m_buffer[0] = 0xFF;
    m_buffer[1] = JPEG_EOI;
    m_source.next_input_byte = m_buffer.data();
    m_source.bytes_in_buffer = 2;
}

boolean QXJpegDecoder::FillInputBuffer(j_decompress_ptr info) {
    QXJpegDecoder& self = Of(reinterpret_cast<j_common_ptr>(info));
    if (QXAbortScope::IsAbortRequested())
        self.Fail(Stop::Aborted);
    const bool framed = info->marker && info->marker->saw_SOF;
    if (!self.m_ended && (self.StrayBytes() > kQXJpegStrayByteBound ||
                          self.m_parsed > JpegParsedByteBound(framed ? info->image_width : 0,
                                                              framed ? info->image_height : 0))) {
        // No real picture holds this much besides its segments: what follows
        // is read as the end of the file.
        self.m_bounded = true;
        self.EndOfData();
        return TRUE;
    }
    if (self.m_ended) {
        self.EndOfData();
        return TRUE;
    }
    const std::ptrdiff_t read =
        self.m_file->ReadAt(self.m_consumed, self.m_buffer.data(), self.m_buffer.size());
    if (read < 0)
        self.Fail(Stop::Bounded); // the file cannot be read on
    if (read == 0) {
        // The end of the file as opened. One that changed meanwhile (still
        // being copied in) is not taken for a file cut short.
        if (self.m_file->Changed())
            self.Fail(Stop::Bounded);
        // The file ends before its end marker: the rows not read stay grey.
        self.EndOfData();
        return TRUE;
    }
    self.m_consumed += static_cast<std::uint64_t>(read);
    self.m_parsed += static_cast<std::uint64_t>(read);
    self.m_source.next_input_byte = self.m_buffer.data();
    self.m_source.bytes_in_buffer = static_cast<std::size_t>(read);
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
        self.m_parsed -= std::min(self.m_parsed, skip);
        return;
    }
    // Past what was read: the next read starts beyond, without reading what
    // lies between (past the file's end it reads nothing).
    const std::uint64_t inBuffer = self.m_source.bytes_in_buffer;
    self.m_parsed -= std::min(self.m_parsed, inBuffer);
    self.m_source.bytes_in_buffer = 0;
    if (QXAbortScope::IsAbortRequested())
        self.Fail(Stop::Aborted);
    if (!self.m_ended)
        self.m_consumed += skip - inBuffer;
}

void QXJpegDecoder::OnProgress(j_common_ptr info) {
    QXJpegDecoder& self = Of(info);
    if (self.m_info.input_scan_number > kQXJpegScanBound)
        self.Fail(Stop::Bounded);
    if (QXAbortScope::IsAbortRequested())
        self.Fail(Stop::Aborted);
}

bool QXJpegDecoder::Open(const LQXPath& path) {
    if (m_file || m_made)
        return false; // one file an object
    auto file = std::make_unique<QXReadOnlyFile>();
    if (!file->Open(path, kQXMaxPictureFileBytes))
        return false; // never a FIFO, which would wait for a writer; a huge file is no photo
    m_ownFile = std::move(file);
    return Open(*m_ownFile);
}

bool QXJpegDecoder::Open(const QXReadOnlyFile& file) {
    if (m_file || m_made || !file.IsOpen())
        return false;
    unsigned char signature[3];
    if (!file.ReadExactly(0, signature, sizeof signature) || !HasJpegSignature(signature, sizeof signature))
        return false;
    m_file = &file;
    return ReadHeader();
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
