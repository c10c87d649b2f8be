#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace albumtesting {

// A width x height JPEG of one colour (red, green, blue), baseline or
// progressive, written a row at a time into memory, so that the picture is
// never held whole in this process.
inline std::string StreamedJpeg(int width, int height, const unsigned char (&rgb)[3],
                                bool progressive = false) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    if (progressive)
        jpeg_simple_progression(&compressor);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (std::size_t x = 0; x < row.size(); x += 3) {
        row[x] = rgb[0];
        row[x + 1] = rgb[1];
        row[x + 2] = rgb[2];
    }
    JSAMPROW rows[] = {row.data()};
    while (compressor.next_scanline < compressor.image_height)
        jpeg_write_scanlines(&compressor, rows, 1);
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

} // namespace albumtesting
