#pragma once

#include "framework/core/QXWorkOutcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes the first frame of a picture, or its only picture, without the
// program's main image library, reading it only through `fd`, a descriptor
// of a regular file that the caller opened once: positional reads from
// offset 0 in blocks of 64 KiB, never past `size` (the size the caller's
// fstat gave when it opened the file). A GIF (by its first bytes, "GIF8")
// with giflib, reading no further than its first frame (the logical screen,
// the frame drawn on it as gdk-pixbuf shows it); any other kind with a
// gdk-pixbuf loader fed block by block, whose still (for an animation: its
// first frame) is the picture. A PNG is read up to its IEND chunk and
// nothing after it.
//
// Done: `rgba` holds height rows of width x 4 bytes, red-green-blue-alpha.
// Failed: the descriptor is not a regular file's (a FIFO or a folder gives
// Failed before anything is read); `size` is beyond kQXMaxPictureFileBytes;
// the bytes cannot be read or decoded; the picture is not whole in them (a
// PNG without its IEND chunk or with rows missing, a BMP or other still
// with rows missing); the size its header declares (for a GIF, its screen
// or its first frame; otherwise the size the loader announces, checked
// before the loader allocates the picture) is beyond IsDecodablePictureSize;
// or the file is no longer of `size` bytes when the reading reaches its end
// (it grew or shrank since it was opened: a photo still being copied in).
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
bool DecodeWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba);

} // namespace platform
