#pragma once

#include <cstdint>
#include <istream>

#include "framework/core/LQXPath.h"
#include "framework/core/QXWorkOutcome.h"

// The kind and pixel size of an image, read from the first bytes of its file
// or stream without decoding it. Streams are 8-bit binary input streams that
// can seek. Every reader checks each header field against the bytes that
// are really there: a short, damaged or hostile file gives false and zero
// sizes, never a read past its end or a loop. Nothing here throws; the
// functions keep no state.

// Image kinds, by their codes.
enum class QXImageType : int {
    Unknown = 0,
    PNG = 1,
    JPEG = 2,
    GIF = 3,
    BMP = 4,
};

// The file extension of a kind, without its dot ("png", "jpg", "gif",
// "bmp"); null for Unknown.
const wchar_t* ImageTypeExtension(QXImageType type);

// Sets type to Unknown, then tells the kind from the first bytes: FF D8 FF
// JPEG, "GIF8" GIF, 89 "PNG" PNG, "BM" BMP, else Unknown. False when the
// stream is in a failed state or cannot seek; otherwise true (Unknown when
// nothing matched). The stream is left at position 0, or at its end when it
// is shorter than 4 bytes.
bool DetectImageType(std::istream& stream, QXImageType& type);

// Sets both sizes to 0, then detects the kind and reads the size from its
// header: PNG (IHDR), JPEG (the first start-of-frame header of any kind, the
// markers walked as libjpeg walks them: fill bytes and garbage before a
// marker skipped, TEM and RST0-RST7 without a length), GIF
// (logical screen) or BMP (the bitmap header; a negative height, a
// top-down picture, gives its absolute value). True when the kind is known
// and its header gave a size.
bool GetImageSizeFromStream(std::istream& stream, std::uint32_t& width, std::uint32_t& height);

// Opens the regular file at `path` once, never waiting on a FIFO, and applies
// GetImageSizeFromStream. False (sizes 0) when it cannot be opened. Code
// that is about to decode a JPEG takes its size from the decoder instead
// (app/album's ReadPictureHeader): this reader serves where none is at hand.
bool GetImageSize(const LQXPath& path, std::uint32_t& width, std::uint32_t& height);

// The largest picture the program decodes: 200 million pixels, with neither
// side above 65,535. Every camera photo (the largest sensors give some 150
// million) and stitched panoramas up to 40,000 x 5,000 fit; a file that
// declares more (a few bytes can declare billions) is refused before any
// decoding, as an unreadable picture is.
inline constexpr std::uint64_t kQXMaxPicturePixels = 200'000'000;
inline constexpr std::uint32_t kQXMaxPictureSide = 65'535;

// The largest picture file the program reads: 1 GiB. No photo within the
// pixel bound above comes near it (200 million pixels take some 100 MB as a
// JPEG, 600 MB uncompressed); a larger file, however few pixels it
// declares, is refused before any of it is read, as an unreadable picture
// is, and no read of a picture file goes past it.
inline constexpr std::uint64_t kQXMaxPictureFileBytes = std::uint64_t{1} << 30;

// Whether a picture of that size may be decoded: both sides from 1 up to
// kQXMaxPictureSide and at most kQXMaxPicturePixels in all.
bool IsDecodablePictureSize(std::uint64_t width, std::uint64_t height);

// Reads the size from the file's header (GetImageSize) and checks it with
// IsDecodablePictureSize. False when the header cannot be read or the size is
// refused; the size read (0 when none) is in `width` and `height` either way.
bool ProbeDecodablePicture(const LQXPath& path, std::uint32_t& width, std::uint32_t& height);

// Whether every frame of the GIF in `stream` (read from its start) declares
// a size IsDecodablePictureSize takes: a frame larger than its logical
// screen still makes a decoder allocate its whole size. Walks the blocks
// without decoding them; a stream cut short counts the frames before the
// cut. False for a stream that is not a GIF, and when a QXAbortScope of the
// calling thread asks to abort while it walks (asked every 1024 blocks):
// stopped work does not read on through a file of many frames.
bool AreGifFramesDecodable(std::istream& stream);

// The same walk, telling also where the GIF's data ends: `trailerEnd` is the
// offset just past its trailer (0 when the file stops before one), found
// also when a frame is not decodable (the walk goes on over it). Done when
// every frame is decodable, Failed for a frame that is not or a stream that
// is no GIF, Stopped when a QXAbortScope stopped the walk.
QXWorkOutcome WalkGifFrames(std::istream& stream, std::uint64_t& trailerEnd);
