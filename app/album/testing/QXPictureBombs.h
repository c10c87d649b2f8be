#pragma once

#include <cstdint>
#include <string>

// Pictures whose few bytes declare sizes no camera makes, for the tests of
// the decoding bound.

namespace albumtesting {

inline std::string BE16(std::uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string BE32(std::uint32_t v) {
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}
inline std::string LE16(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

inline std::string Segment(std::uint8_t marker, const std::string& body) {
    return std::string{'\xFF', static_cast<char>(marker)} +
           BE16(static_cast<std::uint32_t>(body.size() + 2)) + body;
}

// The 151 bytes of a baseline JPEG's headers for a grey width x height
// picture and the start of its scan: all a decoder needs to set the whole
// picture up.
inline std::string JpegHeaderBomb(std::uint32_t width, std::uint32_t height) {
    const std::string huffman = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
    std::string jpeg =
        std::string("\xFF\xD8", 2) + Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01')) +
        Segment(0xC0,
                std::string("\x08", 1) + BE16(height) + BE16(width) + std::string("\x01\x01\x11\x00", 4)) +
        Segment(0xC4, std::string("\x00", 1) + huffman) + Segment(0xC4, std::string("\x10", 1) + huffman) +
        Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    jpeg += std::string(151 - jpeg.size(), '\0');
    return jpeg;
}

// The 139 bytes of a progressive JPEG's headers for a colour width x height
// picture (three components, none subsampled) and the start of its first
// scan: libjpeg keeps every coefficient of such a file, two bytes each,
// whatever scale it decodes at.
inline std::string ProgressiveJpegBomb(std::uint32_t width, std::uint32_t height) {
    const std::string huffman = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
    std::string jpeg = std::string("\xFF\xD8", 2) +
                       Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01')) +
                       Segment(0xC2, std::string("\x08", 1) + BE16(height) + BE16(width) +
                                         std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10)) +
                       Segment(0xC4, std::string("\x00", 1) + huffman) +
                       Segment(0xDA, std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 10));
    jpeg += std::string(139 - jpeg.size(), '\0');
    return jpeg;
}

// A GIF with a logical screen and one frame of the given sizes and a
// two-colour table; `padding` bytes of comment make it longer.
inline std::string GifBomb(std::uint32_t screenWidth, std::uint32_t screenHeight, std::uint32_t frameWidth,
                           std::uint32_t frameHeight, std::size_t padding = 0) {
    std::string gif = "GIF89a" + LE16(screenWidth) + LE16(screenHeight) + std::string("\x80\x00\x00", 3) +
                      std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    if (padding >= 4)
        gif += std::string("\x21\xFE", 2) + static_cast<char>(padding - 4) + std::string(padding - 4, 'x') +
               '\0';
    gif += std::string("\x2C\x00\x00\x00\x00", 5) + LE16(frameWidth) + LE16(frameHeight) + '\0' +
           std::string("\x02\x02\x44\x01\x00", 5) + ';';
    return gif;
}

// A GIF of a 1 x 1 screen and `frames` frames of one white pixel each, 23
// bytes a frame with its graphic control: 200,000 frames make 4.6 MB, all
// of which a decoder of whole animations reads and keeps.
inline std::string GifOfManyFrames(int frames) {
    std::string gif = "GIF89a" + LE16(1) + LE16(1) + std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
    const std::string frame = std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8) +
                              std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) +
                              std::string("\x02\x02\x4C\x01\x00", 5);
    gif.reserve(gif.size() + frame.size() * static_cast<std::size_t>(frames) + 1);
    for (int i = 0; i < frames; ++i)
        gif += frame;
    return gif + ';';
}

} // namespace albumtesting
