#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/LQXPath.h"

// The EXIF data of a JPEG file as tag tables: the reader walks the APP
// markers to the APP1 "Exif" segment, reads its TIFF header and parses up to
// five image file directories (IFDs). It reads nothing but that segment,
// never past it, and keeps no state between calls: readings of different
// files may run on any threads at once. Nothing here throws.

// IFD kinds.
enum ExifIfdKind : int {
    kExifIfd0 = 1,       // the 0th IFD (main image)
    kExifIfd1 = 2,       // the 1st IFD (embedded thumbnail)
    kExifIfdExif = 3,    // the Exif IFD
    kExifIfdGps = 4,     // the GPS IFD
    kExifIfdInterop = 5, // the Interoperability IFD
};

// Entry types as the file stores them.
enum ExifTagType : std::uint16_t {
    kExifByte = 1,
    kExifAscii = 2,
    kExifShort = 3,
    kExifLong = 4,
    kExifRational = 5,
    kExifSByte = 6,
    kExifUndefined = 7,
    kExifSShort = 8,
    kExifSLong = 9,
    kExifSRational = 10,
};

// Tag ids the program asks for.
enum ExifTagId : std::uint16_t {
    kExifTagOrientation = 0x0112,
    kExifTagThumbnailOffset = 0x0201,
    kExifTagThumbnailLength = 0x0202,
    kExifTagExifIfd = 0x8769,
    kExifTagGpsIfd = 0x8825,
    kExifTagDateTimeOriginal = 0x9003,
    kExifTagOffsetTimeOriginal = 0x9011,
    kExifTagInteropIfd = 0xA005,
};

// One entry of an IFD.
struct ExifTagNode {
    std::uint16_t tagId = 0;
    std::uint16_t type = 0;
    // As stored.
    std::uint32_t count = 0;
    // Numeric types: the values in host order, widened to 32 bits without
    // sign extension (two per RATIONAL: numerator, denominator).
    std::vector<std::uint32_t> values;
    // ASCII and UNDEFINED: the count bytes.
    std::vector<std::uint8_t> bytes;
    // 1 when the entry's data is missing (count 0) or could not be read; such
    // an entry has neither values nor bytes.
    std::uint16_t error = 0;
};

// One parsed IFD.
struct ExifIfdTable {
    int kind = 0;
    // The entry count as stored (entries of unknown types make no node).
    std::uint16_t tagCount = 0;
    // In file order.
    std::list<ExifTagNode> tags;
    // The 0th IFD only: the offset of the 1st IFD (0 for the others).
    std::uint32_t nextIfdOffset = 0;
    // The 1st IFD only: the embedded thumbnail, when it lies whole inside
    // the segment.
    std::vector<std::uint8_t> thumbnail;

    // The first entry with that id, or null.
    const ExifTagNode* Find(std::uint16_t tagId) const;
};

// The tables of one file in the order 0th, Exif, Interoperability, GPS, 1st,
// holding only those that were parsed.
using ExifTables = std::vector<ExifIfdTable>;

// Reader results.
enum ExifReadError : int {
    kExifNoSegment = 0,        // the file has no EXIF segment
    kExifCannotRead = -1,      // cannot open, or a short read while looking for the segment
    kExifNotJpeg = -3,         // no SOI marker, or the marker chain is broken
    kExifBadHeader = -4,       // the APP1 header is not valid
    kExifBadIfd = -5,          // an IFD could not be parsed
    kExifNoThumbnailArgs = -9, // CopyExifThumbnail without tables
    kExifNoThumbnail = -10,    // no 1st IFD, no thumbnail data or no length
    kExifNoMemory = -13,
};

// A file's EXIF data is read from its first block, of this many bytes (the
// markers before the segment and a segment of the largest size fit), in one
// read; only a segment that lies further on costs more reads.
inline constexpr std::size_t kExifFirstBlockBytes = 68 * 1024;

// Reads the EXIF tables of the file `fileName` (its bytes as the file system
// takes them). `result` is the number of tables when every IFD parsed, or a
// negative ExifReadError (tables parsed before a damaged IFD other than the
// 0th are still returned), or 0 without a segment.
ExifTables ReadExifTables(const std::string& fileName, int& result);
// The same through a descriptor the caller opened (and keeps): a regular
// file's, read by offsets, so its position is left as it was.
ExifTables ReadExifTablesFromDescriptor(int fd, int& result);
// The same through a regular file the caller opened whose size its
// descriptor told already.
ExifTables ReadExifTablesFromFile(int fd, std::uint64_t size, int& result);
// The same over a whole JPEG file held in memory.
ExifTables ReadExifTablesFromBytes(const std::uint8_t* bytes, std::size_t size, int& result);

// A copy of the entry; null when its count is 0.
std::unique_ptr<ExifTagNode> CopyExifTag(const ExifTagNode& tag);

// Copies the 1st IFD's thumbnail bytes into `out`. False with `error`
// kExifNoThumbnailArgs without tables, kExifNoThumbnail when there is no 1st
// IFD or thumbnail, or its length entry is damaged or 0; error 0 on success.
bool CopyExifThumbnail(const ExifTables* tables, std::vector<std::uint8_t>& out, int& error);

// ReadExifTables of the path; true when any table was read (`tables` is
// replaced either way).
bool ReadExifTags(ExifTables& tables, const LQXPath& path);
