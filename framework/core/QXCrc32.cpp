#include "framework/core/QXCrc32.h"

#include <array>

namespace {

// Slicing-by-16: table k gives the CRC contribution of a byte followed by k
// zero bytes, so sixteen input bytes fold into the CRC with sixteen lookups.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables MakeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = MakeTables();

inline std::uint32_t Load32(const unsigned char* p) {
    // Byte by byte so that the result does not depend on alignment or byte
    // order; compilers turn this into one load on little-endian machines.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint32_t Fold16(std::uint32_t crc, const unsigned char* p) {
    const auto& t = kTables;
    std::uint32_t a = Load32(p) ^ crc;
    std::uint32_t b = Load32(p + 4);
    std::uint32_t c = Load32(p + 8);
    std::uint32_t d = Load32(p + 12);
    return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
           t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
           t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^
           t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
}

} // namespace

std::uint32_t UpdateCRC32(std::uint32_t crc, const void* bytes, std::size_t count) {
    if (!bytes)
        return crc;
    auto* p = static_cast<const unsigned char*>(bytes);
    crc = ~crc;
    // 64-byte blocks, sixteen bytes per step, then the rest byte by byte.
    while (count >= 64) {
        crc = Fold16(crc, p);
        crc = Fold16(crc, p + 16);
        crc = Fold16(crc, p + 32);
        crc = Fold16(crc, p + 48);
        p += 64;
        count -= 64;
    }
    while (count >= 16) {
        crc = Fold16(crc, p);
        p += 16;
        count -= 16;
    }
    while (count--)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t ComputeCRC32(const void* bytes, std::size_t count) {
    return UpdateCRC32(0, bytes, count);
}
