#pragma once

#include "framework/core/QXWorkOutcome.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Decodes the first frame of a picture, or its only picture, without the
// program's main image library, reading it only through `fd`, a descriptor
// of a regular file that the caller opened once: positional reads from
// offset 0 in blocks of 64 KiB, never past `size` (the size the caller's
// fstat gave when it opened the file). A GIF (by its first bytes, "GIF8")
// with giflib, reading no further than its first frame (the logical screen,
// the frame drawn on it as gdk-pixbuf shows it); a PNG with libpng and a
// BMP of the common layouts here, as DecodeFirstFrameBgr tells (with a read
// limit of `size`); any other kind with a gdk-pixbuf loader fed block by
// block, whose still (for an animation: its first frame) is the picture.
//
// Done: `rgba` holds height rows of width x 4 bytes, red-green-blue-alpha.
// Failed: the descriptor is not a regular file's (a FIFO or a folder gives
// Failed before anything is read); `size` is beyond kQXMaxPictureFileBytes;
// the bytes cannot be read or decoded; the picture is not whole in them (a
// PNG without its IEND chunk or with rows missing, a BMP or other still
// with rows missing); the size its header declares (for a GIF, its screen
// or its first frame; otherwise the size the loader announces, checked
// before the loader allocates the picture) is beyond IsDecodablePictureSize;
// or the file is no longer of `size` bytes when the reading reaches it or
// the decode ends (it grew or shrank since it was opened: a photo still
// being copied in).
// Stopped: a QXAbortScope of the calling thread asked to abort; it is asked
// before each block is read (and for a GIF every 64 rows, records or blocks
// besides), so no more than a block is read between two questions and
// nothing after the one that stops the work. The outs are emptied but on
// Done. A damaged file prints nothing on stderr: what gdk-pixbuf logs while
// a loader runs is dropped (its other messages go on as before). Any
// thread.
QXWorkOutcome DecodeFirstFrame(int fd, std::uint64_t size, int& width, int& height,
                               std::vector<std::uint8_t>& rgba);

// The picture gdk-pixbuf makes of the bytes, through a loader read as
// DecodeFirstFrame reads, with its outs, bounds and outcomes: its only
// picture, or for an animation (a GIF too) the still gdk-pixbuf shows after
// loading every frame. Any thread.
QXWorkOutcome DecodeWithGdkPixbuf(int fd, std::uint64_t size, int& width, int& height,
                                  std::vector<std::uint8_t>& rgba);

// The same, for the file `fileName`: opened once (read-only, without
// blocking, not inherited by child processes), then decoded through that
// descriptor up to the size fstat gave, when it is a regular file. True on
// Done; false, with the outs emptied, otherwise.
bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba);

// Where a picture's rows go: called once, when the picture's size is known
// and allowed, it gives the first row of a picture of `height` rows of
// `width` x 3 bytes, blue-green-red, `stride` bytes apart; or nullptr when
// there is none (the decode then gives Failed). It may throw std::bad_alloc.
using PictureRows = std::function<std::uint8_t*(int width, int height, std::size_t& stride)>;

// The first frame of a picture, or its only picture, blue-green-red, read
// through `fd` as DecodeFirstFrame reads: `size` is the size the caller's
// fstat gave when it opened the file, `readLimit` how far the decode may
// read. A PNG and a BMP are read from their own rows straight into the
// caller's (libpng for the PNG; the BMP's 24-bit, 32-bit, 8-bit and 8-bit
// run-length coded rows here, its other layouts with gdk-pixbuf's loader):
// - A PNG's chunks other than its header, palette, transparency, image data
//   and end are passed over without being read (texts, an animation's
//   frames); `readLimit` counts only its image data, the others are bounded
//   by kPngOtherChunkBytes. Its default image is read up to its last row,
//   then to the CRC of the image data chunk that row ends in (read, not
//   inflated, within the limit), then its chunks' headers up to IEND, a
//   header at a time, the image data chunks after it passed over without
//   being read: a PNG whose rows are whole within the limit is shown, also
//   when IEND lies beyond it. A PNG without IEND in its file (cut short),
//   or with a critical chunk whose CRC is wrong among those it reads, gives
//   Failed.
// - A PNG whose image data cannot hold its rows (deflate gives at most
//   1032 bytes a byte) gives Failed from its chunks' sizes, each counted
//   only as far as the file holds it, before `rows` is asked for the
//   picture.
// - A BMP is read up to its last row and no further.
// - Reading `readLimit` bytes stops the reading: it is no reason to refuse
//   a picture that was whole before. When the decode ends, the file must
//   still be of `size` bytes (fstat): one that grew or shrank (a photo
//   still being copied in) gives Failed.
// Other kinds go through DecodeFirstFrame's road with `readLimit` and are
// converted. Failed, Stopped and the bounds otherwise as DecodeFirstFrame.
// Any thread.
QXWorkOutcome DecodeFirstFrameBgr(int fd, std::uint64_t size, std::uint64_t readLimit,
                                  const PictureRows& rows);

// How many bytes of a PNG's chunks other than its image data a decode reads
// at most: their headers, and the few it keeps (header, palette,
// transparency).
inline constexpr std::uint64_t kPngOtherChunkBytes = std::uint64_t{1} << 20;
bool DecodeWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba);

} // namespace platform
