#pragma once

#include <cstdint>
#include <string>

// JPEG files crafted for the tests of the size readers.
namespace qxtesting {

inline std::string JpegBE16(std::uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A JPEG that hides a frame header of hidingWidth x hidingHeight in an APP1
// segment that libjpeg reads past, after `prefix`: bytes that libjpeg skips
// before the segment's marker (FF fill bytes, a stuffed FF 00) or takes for a
// marker without a length (TEM, RST0-RST7). A reader that takes the prefix
// for a marker with a length reads the segment's marker as that length and
// lands on the hidden header; libjpeg decodes the frame of `jpeg` (a whole
// JPEG file) that follows.
inline std::string JpegHidingAFrame(const std::string& prefix, const std::string& jpeg,
                                    std::uint32_t hidingWidth, std::uint32_t hidingHeight) {
    std::string file = std::string("\xFF\xD8", 2) + prefix + std::string("\xFF\xE1", 2) + JpegBE16(0xFFF0);
    const std::size_t segmentEnd = 2 + prefix.size() + 2 + 0xFFF0;
    // Where that reader goes on: past the "length" after the prefix's first
    // two bytes.
    const std::size_t landing =
        4 + ((static_cast<unsigned char>(file[4]) << 8) | static_cast<unsigned char>(file[5]));
    file.resize(segmentEnd, '\0');
    const std::string hidden = std::string("\xFF\xC0", 2) + JpegBE16(11) + std::string("\x08", 1) +
                               JpegBE16(hidingHeight) + JpegBE16(hidingWidth) +
                               std::string("\x01\x01\x11\x00", 4);
    if (landing < file.size() && landing + hidden.size() <= segmentEnd)
        file.replace(landing, hidden.size(), hidden);
    return file + jpeg.substr(2);
}

} // namespace qxtesting
