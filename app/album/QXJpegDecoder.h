#pragma once

#include "app/album/QXJpegErrors.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXReadOnlyFile.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <jpeglib.h>

// The most scans a JPEG may have. Each scan of a progressive file makes the
// decoder walk every block of the whole picture, even a scan of a few bytes
// with no coded data in it, so a small file of many scans would hold a
// decoder for minutes. Real photos have about ten (libjpeg's own
// progression makes ten of a colour picture, six of a grey one).
inline constexpr int kQXJpegScanBound = 32;

// The most bytes of a JPEG that are neither marker segments nor coded data:
// what the decoder passes over while it looks for the next marker (a gap
// before the frame header, zeros after a scan's data). Real files have none
// or a few; a file cut short and padded, or one that hides a gigabyte in
// front of its frame, would otherwise be walked a byte at a time.
inline constexpr std::uint64_t kQXJpegStrayByteBound = std::uint64_t{4} << 20;

// The most bytes of a width x height JPEG that its decoder parses, its
// skipped segments (EXIF data, previews, profiles) not counted: the coded
// data of every scan, its tables and markers. No coder needs 16 bytes for
// a pixel; 4 MiB leave room for the tables and for very small pictures.
std::uint64_t JpegParsedByteBound(std::uint64_t width, std::uint64_t height);

// Whether the first bytes are a JPEG's: the start-of-image marker followed
// by another marker. Every road asks this one question before it takes a
// file for a JPEG.
bool HasJpegSignature(const unsigned char* bytes, std::size_t count);

// What the decoder gives for each pixel.
enum class QXJpegOutput {
    Bgr,       // three bytes, blue-green-red, whatever the file holds
    RgbOrGrey, // three bytes red-green-blue, or one for a grey picture
};

// libjpeg over a picture file, within the program's bounds: the file is
// opened once (never waiting on a FIFO), refused unless it is a regular file
// within kQXMaxPictureFileBytes that begins as a JPEG, and read only through
// that descriptor, never past the size it had when opened (a file that
// changed by then fails). Past kQXJpegStrayByteBound stray bytes or
// JpegParsedByteBound parsed ones, the decoder reads as if the file ended
// there: a picture whose frame lies beyond gives none, and a scan followed by
// padding shows what it has. A file of more than kQXJpegScanBound scans is
// refused when its scan after the bound begins, and every read and every step
// of the decode asks the calling thread's QXAbortScope, so stopped work gives
// up within one block of the file or one row of blocks of the picture. Files in the colour spaces of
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
    // not a regular file, is past the byte bound, is no JPEG or whose header
    // cannot be read.
    bool Open(const LQXPath& path);
    // The same on a file the caller opened, which must outlive the decoder.
    bool Open(const QXReadOnlyFile& file);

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
    // Whether the decoder read as if the file ended early because a byte
    // bound was reached.
    bool WasBounded() const { return m_bounded; }

private:
    // Why a step gives up.
    enum class Stop {
        Bounded, // a bound of the file was reached, or the file changed
        Aborted, // the thread's abort scope asked to stop
    };

    static void InitSource(j_decompress_ptr info);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr info);
    static void OnProgress(j_common_ptr info);
    static void OnMessage(j_common_ptr info, int level);
    [[noreturn]] void Fail(Stop why);
    // Hands libjpeg a made-up end marker, as libjpeg's own file reader does
    // at the end of a file.
    void EndOfData();
    std::uint64_t StrayBytes() const;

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
    bool m_bounded = false;
    jpeg_source_mgr m_source{};
    std::unique_ptr<QXReadOnlyFile> m_ownFile; // when Open was given a path
    const QXReadOnlyFile* m_file = nullptr;
    std::uint64_t m_consumed = 0;      // bytes of the file handed to libjpeg or skipped
    std::uint64_t m_parsed = 0;        // bytes handed to libjpeg and not skipped by it
    std::uint64_t m_strayReported = 0; // stray bytes libjpeg reported once it found a marker
    bool m_ended = false;              // an end marker was made up
    std::vector<JOCTET> m_buffer;
    jpeg_progress_mgr m_progress{};
    bool m_made = false;
    QXJpegOutput m_output = QXJpegOutput::Bgr;
    int m_components = 0;
    bool m_printColours = false; // CMYK or YCCK: converted row by row
    std::vector<JSAMPLE> m_printRow;
};
