#include "shell/win/FrameColor.h"

#include "framework/view/QXColorPalette.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t Palette(int hue, int depth, int role) {
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(QXColorPalette::GetPaletteColor(hue, depth, role, a, r, g, b), QXResult::Ok);
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

TEST(FrameForegroundColour, IsMovedAwayFromTheBackgroundOnlyAsFarAsNeeded) {
    struct Case {
        std::uint32_t foreground, background, expected;
    };
    const Case cases[] = {
        // The default frame: the palette's dark teal on cyan (4.3:1) gets
        // darker, in the same hue.
        {0x004b54, 0x00bcd4, 0x002428},
        // Already readable: unchanged.
        {0x1a237e, 0xe8eaf6, 0x1a237e},
        {0x000000, 0xffffff, 0x000000},
        // White cannot get lighter: it stays, though below the goal.
        {0xffffff, 0x00838f, 0xffffff},
        // Light on dark goes towards white.
        {0x80deea, 0x006064, 0xf2fcfd},
        // Nothing reaches the goal on middle grey: black, the best there is.
        {0x808080, 0x808080, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.foreground << " on " << c.background);
        EXPECT_EQ(ReadableOn(c.foreground, c.background), c.expected);
    }
    EXPECT_DOUBLE_EQ(ContrastRatio(0x000000, 0xffffff), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0x00bcd4, 0x00bcd4), 1.0);
}

// Every hue at every depth: the caption and icon colour on the frame colour
// reaches the goal, or is already white, the palette's choice on dark
// shades.
TEST(FrameForegroundColour, EveryPaletteColourIsReadableOnItsFrame) {
    for (int hue = 0; hue < QXColorPalette::kHueCount; ++hue) {
        for (int depth = 0; depth < QXColorPalette::kDepthCount; ++depth) {
            SCOPED_TRACE(testing::Message() << "hue " << hue << " depth " << depth);
            const std::uint32_t background = Palette(hue, depth, QXColorPalette::kRoleAccent);
            for (int role : {QXColorPalette::kRoleTextOnAccent, QXColorPalette::kRoleSymbolOnAccent}) {
                const std::uint32_t readable = ReadableOn(Palette(hue, depth, role), background);
                EXPECT_TRUE(ContrastRatio(readable, background) >= kFrameForegroundContrast ||
                            readable == 0xffffff)
                    << std::hex << readable;
            }
        }
    }
}

} // namespace
