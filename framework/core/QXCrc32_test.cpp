/*
 * Holds ComputeCRC32 and UpdateCRC32 to fixed sums, so a change to the lookup tables or the
 * folding loops that alters one of these results fails here. Crc feeds in text and Pattern feeds
 * in generated bytes, which must stay as they are because the expected sums depend on them. The
 * tests share no state and can run in any order.
 */
#include "framework/core/QXCrc32.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/QXUtf.h"

namespace {

// Byte i of the test pattern.
std::vector<unsigned char> Pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(((i * 7919) >> 3) ^ i);
    return bytes;
}

std::uint32_t Crc(const std::string& text) {
    return ComputeCRC32(text.data(), text.size());
}

// Every expected value below was computed once with python3's zlib.crc32,
// the pattern as bytes((((i * 7919) >> 3) ^ i) & 0xff for i in range(n)).
TEST(QXCrc32Test, EqualsZlibOnTexts) {
    // A null pointer returns the running CRC untouched, here the starting 0.
    EXPECT_EQ(ComputeCRC32(nullptr, 0), 0u);
    EXPECT_EQ(Crc(""), 0x00000000u);
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
    EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(QXCrc32Test, EqualsZlibAroundBlockBoundaries) {
    struct Case {
        size_t length;
        std::uint32_t crc;
    } cases[] = {
        {1, 0xD202EF8Du},   {15, 0xA15C5617u},  {16, 0xC1CF2B8Du},  {17, 0x3D16308Cu},   {31, 0x056ADA93u},
        {32, 0x5762B58Fu},  {33, 0x56EBCCE6u},  {63, 0xCFA11D8Cu},  {64, 0x907FD6FCu},   {65, 0x4E9B96F2u},
        {127, 0x30A58FECu}, {128, 0x488DF9B4u}, {129, 0x4E4364DDu}, {1000, 0x49A3578Eu},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = Pattern(c.length);
        EXPECT_EQ(ComputeCRC32(bytes.data(), bytes.size()), c.crc) << c.length << " bytes";
    }
    std::vector<unsigned char> mebibyte = Pattern(1 << 20);
    EXPECT_EQ(ComputeCRC32(mebibyte.data(), mebibyte.size()), 0x69F182B4u);
}

TEST(QXCrc32Test, DoesNotDependOnAlignmentOrSplitting) {
    // python3: [zlib.crc32(p[o:o + 150]) for o in range(4)], p the 200-byte pattern
    const std::uint32_t expected[] = {0xD572D59Bu, 0x37ED4B14u, 0x4F46C7D2u, 0x63E544C6u};
    std::vector<unsigned char> bytes = Pattern(200);
    for (size_t offset = 0; offset < 4; ++offset)
        EXPECT_EQ(ComputeCRC32(bytes.data() + offset, 150), expected[offset]) << offset;

    std::vector<unsigned char> whole = Pattern(1000);
    // Splits 0 and 1000 leave one part empty, which must keep the running CRC; the pointer one
    // past the end is then never read.
    for (size_t split : {0, 1, 15, 16, 63, 64, 65, 500, 999, 1000}) {
        std::uint32_t crc = ComputeCRC32(whole.data(), split);
        crc = UpdateCRC32(crc, whole.data() + split, whole.size() - split);
        EXPECT_EQ(crc, 0x49A3578Eu) << split;
    }
}

TEST(QXCrc32Test, PhotoIdentifierAsUtf16LittleEndian) {
    // python3: zlib.crc32('photo_12345\u5199'.encode('utf-16-le'))
    std::vector<std::uint8_t> bytes;
    // The sum holds only for 24 bytes, twelve two-byte units without a byte order mark or
    // terminator.
    ASSERT_TRUE(WideStringToUTF16LE(L"photo_12345\u5199", bytes));
    EXPECT_EQ(ComputeCRC32(bytes.data(), bytes.size()), 0xA464119Bu);
}

} // namespace
