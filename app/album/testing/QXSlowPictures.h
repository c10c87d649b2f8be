#pragma once

#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXPictureBombs.h"
#include "app/album/testing/QXStreamedJpeg.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

// Pictures that are small in pixels and large in bytes, or small in bytes
// and slow to decode, and JPEGs in the colour spaces of print, for the tests
// of the bounds on reading and decoding pictures.

namespace albumtesting {

// Writes `bytes` to `path`, then makes the file `total` bytes long with a
// sparse tail: the tail takes no disk blocks and reads as zeros.
inline bool WriteWithSparseTail(const std::filesystem::path& path, const std::string& bytes,
                                std::uintmax_t total) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::resize_file(path, total, error);
    return !error;
}

// Writes `head`, then a sparse gap of `gap` bytes (zeros on reading), then
// `tail` to `path`.
inline bool WriteWithSparseGap(const std::filesystem::path& path, const std::string& head, std::uintmax_t gap,
                               const std::string& tail) {
    if (!WriteWithSparseTail(path, head, head.size() + gap))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    return static_cast<bool>(out);
}

// A progressive colour JPEG of width x height whose `scans` scans are bare:
// each a start-of-scan header of the DC coefficients of all three
// components and no coded data. A decoder pads each with zeros and walks
// every block of the picture for it, so a few bytes a scan cost the time of
// a whole scan of a large picture.
inline std::string ProgressiveBareScans(std::uint32_t width, std::uint32_t height, int scans) {
    const std::string huffman = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
    std::string jpeg = std::string("\xFF\xD8", 2) +
                       Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01')) +
                       Segment(0xC2, std::string("\x08", 1) + BE16(height) + BE16(width) +
                                         std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10)) +
                       Segment(0xC4, std::string("\x00", 1) + huffman);
    const std::string scan = Segment(0xDA, std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 10));
    jpeg.reserve(jpeg.size() + scan.size() * static_cast<std::size_t>(scans) + 2);
    for (int i = 0; i < scans; ++i)
        jpeg += scan;
    return jpeg + std::string("\xFF\xD9", 2);
}

// The JPEG `jpeg` with `segments` quantisation table segments after its
// start marker, each of 64 KiB less a little redefining table 0 a thousand
// times: marker segments that a decoder reads through byte by byte (none
// is skipped by its length), so only the reader's own checks stop a read
// of them. The file's own tables follow and are the ones it decodes with.
inline std::string JpegAfterTableSegments(const std::string& jpeg, int segments) {
    std::string table(1, '\0'); // 8-bit table 0
    table += std::string(64, '\x01');
    std::string tables;
    for (int i = 0; i < 1008; ++i) // 65,520 bytes: as many as a segment holds
        tables += table;
    const std::string segment = Segment(0xDB, tables);
    std::string out = jpeg.substr(0, 2);
    out.reserve(jpeg.size() + segment.size() * static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i)
        out += segment;
    return out + jpeg.substr(2);
}

// A whole GIF of width x height pixels of one colour (a warm red): a
// two-colour table, and LZW data with a clear code before every second
// pixel, so its codes stay three bits wide.
inline std::string OneColourGif(std::uint32_t width, std::uint32_t height) {
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const std::uint64_t pixels = std::uint64_t{width} * height;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put(0);
    }
    put(5); // end of information
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    std::string gif = "GIF89a" + LE16(width) + LE16(height) + std::string("\x80\x00\x00", 3) +
                      std::string("\xC8\x3C\x28\xFF\xFF\xFF", 6) + std::string("\x2C\x00\x00\x00\x00", 5) +
                      LE16(width) + LE16(height) + '\0' + '\x02';
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    return gif + '\0' + ';';
}

// How a test JPEG is encoded.
enum class JpegForm {
    Baseline,    // sequential, YCbCr
    Progressive, // libjpeg's simple progression: ten scans for YCbCr
    Cmyk,        // four components stored as CMYK, Adobe marker, inverted
    Ycck,        // the same, stored as YCCK
};

// Encodes a picture given as rows of blue-green-red bytes into a JPEG of
// that form at quality 95. The print forms store each channel as Adobe's
// inverted ink (C holds R, M holds G, Y holds B) with K at 255, no black
// ink, so a reader of Adobe's files gets the picture back.
inline std::string EncodeTestJpeg(const std::vector<std::uint8_t>& bgr, int width, int height,
                                  JpegForm form) {
    const bool print = form == JpegForm::Cmyk || form == JpegForm::Ycck;
    const int components = print ? 4 : 3;
    return CompressJpegRows(
        width, height, components, print ? JCS_CMYK : JCS_RGB,
        [form](jpeg_compress_struct& compressor) {
            jpeg_set_quality(&compressor, 95, TRUE);
            if (form == JpegForm::Ycck)
                jpeg_set_colorspace(&compressor, JCS_YCCK);
            if (form == JpegForm::Progressive)
                jpeg_simple_progression(&compressor);
        },
        [&](int y, JSAMPLE* row) {
            const std::uint8_t* from = bgr.data() + std::size_t(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                // Inverted (Adobe) CMYK with K stored as 255: R = C * K / 255.
                row[x * components] = from[x * 3 + 2];
                row[x * components + 1] = from[x * 3 + 1];
                row[x * components + 2] = from[x * 3];
                if (print)
                    row[x * components + 3] = 255;
            }
        });
}

// A smooth colour picture of width x height (blue-green-red rows) with
// four flat quarters, so a wrong colour conversion shows in every one.
inline std::vector<std::uint8_t> TestPictureBgr(int width, int height) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    static const std::uint8_t kQuarters[4][3] = {{40, 60, 220}, {50, 200, 60}, {210, 80, 40}, {30, 200, 230}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& colour = kQuarters[(y * 2 / height) * 2 + (x * 2 / width)];
            std::uint8_t* pixel = bgr.data() + (std::size_t(y) * width + x) * 3;
            pixel[0] = colour[0];
            pixel[1] = colour[1];
            pixel[2] = colour[2];
        }
    return bgr;
}

} // namespace albumtesting
