#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXImageSize.h"

#include <cstdint>

#include <jpeglib.h>

// What a picture file's header tells before anything is decoded: its kind,
// its size and what its decoder will hold. The size of a JPEG comes from
// libjpeg's own header reader (jpeg_read_header), the decoder that decodes
// it, so the size checked here is the size decoded; the other kinds from
// their header (GetImageSizeFromStream).
struct QXPictureHeader {
    QXImageType type = QXImageType::Unknown;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A JPEG of several scans (progressive, or sequential with its
    // components in scans of their own): libjpeg keeps every DCT coefficient
    // of the whole picture while it decodes, at any scale.
    std::uint64_t heldCoefficientBytes = 0;
    // A JPEG in the colour spaces of print (CMYK or YCCK). Browsers do not
    // agree on how such a file's inks are stored, so pages are not handed
    // one as it is.
    bool printColours = false;
};

// Reads the header of the regular file at `path` (never a FIFO or a
// folder). False, with `header` emptied, when the file cannot be opened, is
// larger than kQXMaxPictureFileBytes, is of no known kind or its header
// gives no size. A JPEG's header is read by QXJpegDecoder, within its
// bounds.
bool ReadPictureHeader(const LQXPath& path, QXPictureHeader& header);

// Whether the picture may be decoded: its size within
// IsDecodablePictureSize, and for a GIF every frame's too.
bool IsDecodablePictureFile(const LQXPath& path, const QXPictureHeader& header);

// ReadPictureHeader and IsDecodablePictureFile; the size read (0 when none)
// is in `width` and `height` either way.
bool ProbeDecodablePictureFile(const LQXPath& path, std::uint32_t& width, std::uint32_t& height);

// The most bytes a file of a width x height picture may take in the photo
// cache, and in the thumbnails of local files, when it is kept as it is:
// four bytes for each pixel, more than any picture format needs for its
// pixels, and 256 KiB for what a file carries besides (its EXIF data and
// preview, a colour profile). A file past it, whatever it holds after its
// picture, is decoded and written again instead, and no file written there
// is larger.
std::uint64_t CacheFileByteBound(std::uint32_t width, std::uint32_t height);
// Whether the regular file at `path` is within CacheFileByteBound of that
// size.
bool IsWithinCacheFileByteBound(const LQXPath& path, std::uint32_t width, std::uint32_t height);

// What a look for a JPEG's end-of-image marker found.
enum class QXJpegEnd {
    Whole,    // the end marker is there, or the file is no JPEG the check reads
    CutShort, // the file ends before it (a copy or download cut short)
    Stopped,  // the calling thread's QXAbortScope stopped the look: nothing is known
};

// Whether the file begins as a JPEG but ends before its end-of-image
// marker. Browsers show such a file unreliably: what they paint of it, up
// to nothing at all, depends on how its bytes reached their decoder. Reads
// the file up to its end marker, skipping marker segments by their length,
// so the end marker of an embedded thumbnail does not count; bytes after
// the end marker (a camera's trailer) are not read. A file past
// kQXMaxPictureFileBytes is not read at all (Whole: it is no picture the
// program shows). The calling thread's QXAbortScope is asked at every
// 64 KiB read.
QXJpegEnd CheckJpegEnd(const LQXPath& path);

// The bytes libjpeg keeps for the coefficients of a header it has read:
// all of them for a file of several scans, none otherwise.
std::uint64_t JpegHeldCoefficientBytes(jpeg_decompress_struct& decompressor);

// The bytes a decode of the picture holds at its height, for the decode
// budget (QXDecodeTicket): `decodedPixels` as decoded (after the decoder's
// own scaling) at `bytesPerPixel` (the decoded picture and the copies made
// of it before it is fitted), and the coefficients a JPEG decoder keeps.
std::uint64_t PictureDecodeBytes(const QXPictureHeader& header, std::uint64_t decodedPixels,
                                 std::uint64_t bytesPerPixel);
