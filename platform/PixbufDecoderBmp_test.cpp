// The BMP rows read here (platform/PixbufDecoderBmp.cpp): run-length coded
// rows that leave their row or the picture are refused, and a pixel naming
// a colour past the palette's count is black, on the RGBA road and the
// blue-green-red one alike.

#include "platform/PixbufDecoder.h"

#include "framework/core/testing/QXTestFolder.h"
#include "platform/testing/PictureBytes.h"
#include "platform/testing/PictureDescriptors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::testing::DecodeBgrThroughDescriptor;
using platform::testing::DecodeThroughDescriptor;
using platform::testing::LittleEndian;

// An 8-bit BMP of `width` x `height` (bottom-up) with a palette of
// `colours` (colour i: blue i, green 100 + i, red 200 - i), its pixels as
// given, run-length coded or plain.
std::string Bmp8(int width, int height, int colours, bool runLength, const std::string& pixels) {
    std::string palette;
    for (int i = 0; i < colours; ++i)
        palette +=
            std::string{static_cast<char>(i), static_cast<char>(100 + i), static_cast<char>(200 - i), '\0'};
    const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
    return "BM" + LittleEndian(offset + std::uint32_t(pixels.size())) + LittleEndian(0) +
           LittleEndian(offset) + LittleEndian(40) + LittleEndian(std::uint32_t(width)) +
           LittleEndian(std::uint32_t(height)) + LittleEndian(1, 2) + LittleEndian(8, 2) +
           LittleEndian(runLength ? 1 : 0) + LittleEndian(std::uint32_t(pixels.size())) + LittleEndian(2835) +
           LittleEndian(2835) + LittleEndian(std::uint32_t(colours)) + LittleEndian(0) + palette + pixels;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int value : values)
        out += static_cast<char>(value);
    return out;
}

} // namespace

// Three run-length coded BMPs of 8 x 4 that leave their row or their
// picture: a run of 200 pixels, a stretch of 200 colours as they are, a
// jump 10 rows up. Each is refused, its rows never written past.
TEST(PixbufDecoderBmp, RunLengthRowsLeavingTheirRowOrThePictureAreRefused) {
    QXTestFolder folder;
    const std::string end = Bytes({0, 1});
    std::string stretch = Bytes({0, 200}) + std::string(200, '\3');
    const std::pair<const char*, std::string> cases[] = {
        {"a run of 200 in a row of 8", Bytes({200, 5}) + end},
        {"a stretch of 200 in a row of 8", stretch + end},
        {"a jump 10 rows up in a picture of 4", Bytes({2, 5, 0, 2, 0, 10}) + end},
    };
    // The same rows kept within the picture are read.
    const std::string good =
        folder.Write("good.bmp", Bmp8(8, 4, 16, true, Bytes({8, 5, 0, 2, 0, 2}) + end)).GetPath().native();
    ASSERT_EQ(DecodeThroughDescriptor(good).outcome, QXWorkOutcome::Done);
    for (const auto& [what, pixels] : cases) {
        SCOPED_TRACE(what);
        const std::string file = folder.Write("case.bmp", Bmp8(8, 4, 16, true, pixels)).GetPath().native();
        const platform::testing::DescriptorDecode decoded = DecodeThroughDescriptor(file);
        EXPECT_EQ(decoded.outcome, QXWorkOutcome::Failed);
        EXPECT_TRUE(decoded.rgba.empty());
        std::vector<std::uint8_t> bgr;
        EXPECT_EQ(DecodeBgrThroughDescriptor(file, bgr), QXWorkOutcome::Failed) << "blue-green-red";
    }
}

// A 16-colour palette: pixels naming colours 0 and 15 take theirs, those
// naming 16 and 255 (past the palette) are black.
TEST(PixbufDecoderBmp, APixelNamingAColourPastThePaletteIsBlack) {
    QXTestFolder folder;
    const std::string plainRow = Bytes({0, 15, 16, 255});
    const std::string coded = Bytes({1, 0, 1, 15, 1, 16, 1, 255, 0, 1});
    const std::pair<const char*, std::string> cases[] = {
        {"plain", Bmp8(4, 1, 16, false, plainRow)},
        {"run-length coded", Bmp8(4, 1, 16, true, coded)},
    };
    const std::uint8_t expected[4][3] = {
        {200, 100, 0}, {185, 115, 15}, {0, 0, 0}, {0, 0, 0}}; // red, green, blue
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string file = folder.Write("palette.bmp", bytes).GetPath().native();
        const platform::testing::DescriptorDecode decoded = DecodeThroughDescriptor(file);
        ASSERT_EQ(decoded.outcome, QXWorkOutcome::Done);
        ASSERT_EQ(decoded.rgba.size(), 16u);
        std::vector<std::uint8_t> bgr;
        ASSERT_EQ(DecodeBgrThroughDescriptor(file, bgr), QXWorkOutcome::Done);
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE("pixel " + std::to_string(x));
            const std::uint8_t* rgba = decoded.rgba.data() + x * 4;
            EXPECT_EQ(rgba[0], expected[x][0]);
            EXPECT_EQ(rgba[1], expected[x][1]);
            EXPECT_EQ(rgba[2], expected[x][2]);
            EXPECT_EQ(rgba[3], 255);
            EXPECT_EQ(bgr[std::size_t(x) * 3 + 2], expected[x][0]);
            EXPECT_EQ(bgr[std::size_t(x) * 3 + 1], expected[x][1]);
            EXPECT_EQ(bgr[std::size_t(x) * 3], expected[x][2]);
        }
    }
}
