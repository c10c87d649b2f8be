#pragma once

#include "app/album/QXJpegErrors.h"
#include "framework/core/LQXPath.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// The most scans a JPEG may have. Each scan of a progressive file makes the
// decoder walk every block of the whole picture, even a scan of a few bytes
// with no coded data in it, so a small file of many scans would hold a
// decoder for minutes. Real photos have about ten (libjpeg's own
// progression makes ten of a colour picture, six of a grey one).
inline constexpr int kQXJpegScanBound = 32;

// What the decoder gives for each pixel.
enum class QXJpegOutput {
    Bgr,       // three bytes, blue-green-red, whatever the file holds
    RgbOrGrey, // three bytes red-green-blue, or one for a grey picture
};

// libjpeg over a picture file, within the program's bounds: the file is
// refused past kQXMaxPictureFileBytes and never read beyond it, a file of
// more than kQXJpegScanBound scans is refused when its scan after the bound
// begins, and every read and every step of the decode asks the calling
// thread's QXAbortScope, so stopped work gives up within one block of the
// file or one row of blocks of the picture. Files in the colour spaces of
// print (CMYK, YCCK) are converted to colour as other readers show them.
// libjpeg's warnings (a file cut short, say) are kept from standard error;
// its errors end the step that met them with false. One object decodes one
// file, on one thread.
class QXJpegDecoder {
public:
    QXJpegDecoder();
    ~QXJpegDecoder();
    QXJpegDecoder(const QXJpegDecoder&) = delete;
    QXJpegDecoder& operator=(const QXJpegDecoder&) = delete;

    // Opens the regular file and reads its header. False for a file that is
    // not a regular file, is past the byte bound or whose header cannot be
    // read.
    bool Open(const LQXPath& path);

    // The decompressor, for its header fields after Open and for the
    // decoding settings (scale, DCT method, upsampling) before Start.
    jpeg_decompress_struct& Info() { return m_info; }

    // Sets the output form and works out the output size from the settings
    // (Info's output_width, output_height and out_color_components).
    bool SetOutput(QXJpegOutput output);
    // Starts the decode; for a file of several scans every scan is read
    // here.
    bool Start();
    // The bytes of each output pixel once started: 3, or 1 for a grey one
    // given as RgbOrGrey.
    int OutputComponents() const { return m_components; }
    // Reads every output row into `pixels` (output height rows of `stride`
    // bytes), then lets the rest of the file go unread.
    bool ReadAllRows(std::uint8_t* pixels, std::size_t stride);

    // Whether the last failure was a stop asked by the thread's abort scope.
    bool WasAborted() const { return m_aborted; }

private:
    static void InitSource(j_decompress_ptr info);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr info);
    static void OnProgress(j_common_ptr info);
    [[noreturn]] void Fail(bool aborted);

    static QXJpegDecoder& Of(j_common_ptr info);

    // The steps that call into libjpeg: each sets the error jump and keeps
    // no C++ objects with destructors in its frame.
    bool ReadHeader();
    bool CalculateOutput();
    bool StartDecompress();
    bool ReadRows(std::uint8_t* pixels, std::size_t stride);

    jpeg_decompress_struct m_info{};
    JpegErrorManager m_errors{};
    bool m_aborted = false;
    jpeg_source_mgr m_source{};
    std::FILE* m_file = nullptr;
    std::uint64_t m_consumed = 0; // bytes of the file handed to libjpeg or skipped
    std::vector<JOCTET> m_buffer;
    jpeg_progress_mgr m_progress{};
    bool m_made = false;
    QXJpegOutput m_output = QXJpegOutput::Bgr;
    int m_components = 0;
    bool m_printColours = false; // CMYK or YCCK: converted row by row
    std::vector<JSAMPLE> m_printRow;
};
