#pragma once

#include "framework/core/QXWorkOutcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes the first frame of a picture file, or its only picture, without
// the program's main image library: a GIF with giflib, reading no further
// than its first frame (the logical screen, the frame drawn on it as
// gdk-pixbuf shows it), any other kind with gdk-pixbuf. `rgba` gets height
// rows of width x 4 bytes, red-green-blue-alpha. False, with the outs
// emptied, when the file is not a regular file or cannot be read or
// decoded, or when the size its header declares (for a GIF, its screen or
// its first frame) is beyond IsDecodablePictureSize (checked before any
// decoding). A GIF's decode gives up, also without a picture, when a
// QXAbortScope of the calling thread asks to abort. Any thread.
bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba);

// The picture gdk-pixbuf makes of the file, with the outs, the size check
// and the failures of DecodeFirstFrame: its only picture, or for an
// animation the still gdk-pixbuf shows, after loading every frame. Any
// thread.
bool DecodeWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba);

// TEMPORARY (replaced by the descriptor road): decodes through the open file
// description of `fd`.
QXWorkOutcome DecodeFirstFrame(int fd, std::uint64_t size, int& width, int& height, std::vector<std::uint8_t>& rgba);

} // namespace platform
