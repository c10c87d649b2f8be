#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of ISO 3309 / IEEE 802.3, the one of zlib and PNG: reflected
// polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF. "123456789"
// gives 0xCBF43926, no bytes give 0. Results equal zlib's crc32(). Pure; any
// thread.
std::uint32_t ComputeCRC32(const void* bytes, std::size_t count);

// Continues a CRC over more bytes, as zlib's crc32(crc, bytes, count): start
// with 0 (or a previous result), so that
// UpdateCRC32(ComputeCRC32(a, n), b, m) is the CRC of a followed by b.
std::uint32_t UpdateCRC32(std::uint32_t crc, const void* bytes, std::size_t count);
