#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace albumtesting {

// Compresses a width x height picture into a JPEG in memory, a row at a
// time: `configure` sets the compressor up after libjpeg's defaults, and
// `fillRow` writes row y (width x components samples) before it is taken.
inline std::string CompressJpegRows(int width, int height, int components, J_COLOR_SPACE colourSpace,
                                    const std::function<void(jpeg_compress_struct&)>& configure,
                                    const std::function<void(int, JSAMPLE*)>& fillRow) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = components;
    compressor.in_color_space = colourSpace;
    jpeg_set_defaults(&compressor);
    configure(compressor);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
    JSAMPROW rows[] = {row.data()};
    while (compressor.next_scanline < compressor.image_height) {
        fillRow(static_cast<int>(compressor.next_scanline), row.data());
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

// A width x height JPEG of one colour (red, green, blue), baseline or
// progressive, written a row at a time into memory, so that the picture is
// never held whole in this process.
inline std::string StreamedJpeg(int width, int height, const unsigned char (&rgb)[3],
                                bool progressive = false) {
    return CompressJpegRows(
        width, height, 3, JCS_RGB,
        [progressive](jpeg_compress_struct& compressor) {
            if (progressive)
                jpeg_simple_progression(&compressor);
        },
        [&rgb, width](int, JSAMPLE* row) {
            for (int x = 0; x < width; ++x) {
                row[x * 3] = rgb[0];
                row[x * 3 + 1] = rgb[1];
                row[x * 3 + 2] = rgb[2];
            }
        });
}

} // namespace albumtesting
