/*
 * Answers questions about a picture file given by its path, and works out byte bounds for cache
 * files and decodes. Each function that needs the file's contents opens a QXPictureFile of its own
 * for that one call and leaves the reading to it, while the bounds are plain arithmetic on sizes
 * already read.
 */
#include "app/album/QXPictureHeader.h"

#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPictureFile.h"

bool ReadPictureHeader(const LQXPath& path, QXPictureHeader& header) {
    header = {};
    QXPictureFile file;
    return file.Open(path) && file.ReadHeader(header) == QXWorkOutcome::Done;
}

bool IsDecodablePictureFile(const LQXPath& path, const QXPictureHeader& header) {
    // The size alone settles every kind but GIF, so only a GIF is opened again, for Probe to check
    // its frames.
    if (!IsDecodablePictureSize(header.width, header.height))
        return false;
    if (header.type != QXImageType::GIF)
        return true;
    QXPictureFile file;
    QXPictureHeader read;
    return file.Open(path) && file.Probe(read) == QXWorkOutcome::Done;
}

bool ProbeDecodablePictureFile(const LQXPath& path, std::uint32_t& width, std::uint32_t& height) {
    QXPictureFile file;
    QXPictureHeader header;
    const bool probed = file.Open(path) && file.Probe(header) == QXWorkOutcome::Done;
    if (!probed)
        (void)file.ReadHeader(header); // the size read, if any, all the same
    width = header.width;
    height = header.height;
    return probed;
}

std::uint64_t CacheFileByteBound(std::uint32_t width, std::uint32_t height) {
    // Widened before multiplying, so the product is not cut to 32 bits: 1000 x 500 gives 2,000,000
    // + 262,144 = 2,262,144 bytes.
    return std::uint64_t{width} * height * 4 + 256 * 1024;
}

bool IsWithinCacheFileByteBound(const LQXPath& path, std::uint32_t width, std::uint32_t height) {
    std::uint64_t size = 0;
    return path.GetFileSize(size) && size <= CacheFileByteBound(width, height);
}

QXJpegEnd CheckJpegEnd(const LQXPath& path) {
    QXPictureFile file;
    if (!file.Open(path))
        return QXJpegEnd::Whole; // no picture of its own: the content check refuses it anyway
    return file.FindJpegEnd();
}

std::uint64_t JpegHeldCoefficientBytes(jpeg_decompress_struct& decompressor) {
    if (!jpeg_has_multiple_scans(&decompressor))
        return 0;
    // One block of 64 coefficients, two bytes each, for every 8 x 8 block of
    // every component (libjpeg sizes each component's blocks in
    // jpeg_read_header).
    std::uint64_t blocks = 0;
    // A 1600 x 1200 picture with chroma halved both ways has 200 x 150 + 2 x (100 x 75) = 45,000
    // blocks, at 128 bytes each 5,760,000.
    for (int i = 0; i < decompressor.num_components; ++i) {
        const jpeg_component_info& component = decompressor.comp_info[i];
        blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return blocks * sizeof(JBLOCK);
}

std::uint64_t PictureDecodeBytes(const QXPictureHeader& header, std::uint64_t decodedPixels,
                                 std::uint64_t bytesPerPixel) {
    // Scaling shrinks only the first term; the coefficients count in full at any scale.
    return decodedPixels * bytesPerPixel + header.heldCoefficientBytes;
}
