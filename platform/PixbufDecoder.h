#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes the first frame of a picture file with gdk-pixbuf (for the kinds
// the program's main image library cannot read, such as GIF). `rgba` gets
// height rows of width x 4 bytes, red-green-blue-alpha. False, with the outs
// emptied, when the file cannot be read or decoded, or when the size its
// header declares is beyond IsDecodablePictureSize (checked before any
// decoding). Any thread.
bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba);

} // namespace platform
