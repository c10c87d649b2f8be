/*
 * Checks the palette class against a separate copy of the published colours and against results
 * worked out by hand. The first test settles names and shades; the later ones take those colours
 * for granted and look at what is built on them: the light flags, the two shades a depth selects,
 * and the role colours that combine all three. Input outside the ranges is tested beside the valid
 * cases, since the class answers it with black, false or nullptr. No state is shared between the
 * tests, so their order does not matter.
 */
#include "framework/view/QXColorPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PublishedHue {
    const wchar_t* name; // our hue name
    const char* key;     // the package's key
    const char* shades;  // hex values, 50..900 then the accents it has
};

// The published 2014 Material Design palette, generated once from the npm
// package material-colors 1.2.6 (dist/colors.json) with node:
//   for each key in hue order, print the hex values (without '#', lower case)
//   of its keys 50, 100, ..., 900, a100, a200, a400, a700 that exist.
// Brown, Grey and Blue Grey have no accent keys there.
const PublishedHue kPublished[] = {
    {L"Red", "red",
     "ffebee ffcdd2 ef9a9a e57373 ef5350 f44336 e53935 d32f2f c62828 b71c1c ff8a80 ff5252 ff1744 d50000"},
    {L"Pink", "pink",
     "fce4ec f8bbd0 f48fb1 f06292 ec407a e91e63 d81b60 c2185b ad1457 880e4f ff80ab ff4081 f50057 c51162"},
    {L"Purple", "purple",
     "f3e5f5 e1bee7 ce93d8 ba68c8 ab47bc 9c27b0 8e24aa 7b1fa2 6a1b9a 4a148c ea80fc e040fb d500f9 aa00ff"},
    {L"DeepPurple", "deep-purple",
     "ede7f6 d1c4e9 b39ddb 9575cd 7e57c2 673ab7 5e35b1 512da8 4527a0 311b92 b388ff 7c4dff 651fff 6200ea"},
    {L"Indigo", "indigo",
     "e8eaf6 c5cae9 9fa8da 7986cb 5c6bc0 3f51b5 3949ab 303f9f 283593 1a237e 8c9eff 536dfe 3d5afe 304ffe"},
    {L"Blue", "blue",
     "e3f2fd bbdefb 90caf9 64b5f6 42a5f5 2196f3 1e88e5 1976d2 1565c0 0d47a1 82b1ff 448aff 2979ff 2962ff"},
    {L"LightBlue", "light-blue",
     "e1f5fe b3e5fc 81d4fa 4fc3f7 29b6f6 03a9f4 039be5 0288d1 0277bd 01579b 80d8ff 40c4ff 00b0ff 0091ea"},
    {L"Cyan", "cyan",
     "e0f7fa b2ebf2 80deea 4dd0e1 26c6da 00bcd4 00acc1 0097a7 00838f 006064 84ffff 18ffff 00e5ff 00b8d4"},
    {L"Teal", "teal",
     "e0f2f1 b2dfdb 80cbc4 4db6ac 26a69a 009688 00897b 00796b 00695c 004d40 a7ffeb 64ffda 1de9b6 00bfa5"},
    {L"Green", "green",
     "e8f5e9 c8e6c9 a5d6a7 81c784 66bb6a 4caf50 43a047 388e3c 2e7d32 1b5e20 b9f6ca 69f0ae 00e676 00c853"},
    {L"LightGreen", "light-green",
     "f1f8e9 dcedc8 c5e1a5 aed581 9ccc65 8bc34a 7cb342 689f38 558b2f 33691e ccff90 b2ff59 76ff03 64dd17"},
    {L"Lime", "lime",
     "f9fbe7 f0f4c3 e6ee9c dce775 d4e157 cddc39 c0ca33 afb42b 9e9d24 827717 f4ff81 eeff41 c6ff00 aeea00"},
    {L"Yellow", "yellow",
     "fffde7 fff9c4 fff59d fff176 ffee58 ffeb3b fdd835 fbc02d f9a825 f57f17 ffff8d ffff00 ffea00 ffd600"},
    {L"Ameber", "amber",
     "fff8e1 ffecb3 ffe082 ffd54f ffca28 ffc107 ffb300 ffa000 ff8f00 ff6f00 ffe57f ffd740 ffc400 ffab00"},
    {L"Orange", "orange",
     "fff3e0 ffe0b2 ffcc80 ffb74d ffa726 ff9800 fb8c00 f57c00 ef6c00 e65100 ffd180 ffab40 ff9100 ff6d00"},
    {L"DeepOrange", "deep-orange",
     "fbe9e7 ffccbc ffab91 ff8a65 ff7043 ff5722 f4511e e64a19 d84315 bf360c ff9e80 ff6e40 ff3d00 dd2c00"},
    {L"Brown", "brown", "efebe9 d7ccc8 bcaaa4 a1887f 8d6e63 795548 6d4c41 5d4037 4e342e 3e2723"},
    {L"Grey", "grey", "fafafa f5f5f5 eeeeee e0e0e0 bdbdbd 9e9e9e 757575 616161 424242 212121"},
    {L"BlueGrey", "blue-grey", "eceff1 cfd8dc b0bec5 90a4ae 78909c 607d8b 546e7a 455a64 37474f 263238"},
};

// Splits on white space and reads each word as base 16, so "ffebee ffcdd2" gives 0xffebee and
// 0xffcdd2. An empty text gives an empty vector, and a word that starts with no hex digit makes
// std::stoul throw, which fails the test.
std::vector<std::uint32_t> ParseHexList(const char* text) {
    std::istringstream in(text);
    std::vector<std::uint32_t> values;
    std::string word;
    while (in >> word)
        values.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
    return values;
}

TEST(QXColorPaletteTest, HueNamesAndEveryShadeMatchThePublishedPalette) {
    // Stops here on a mismatch, because the loop indexes kPublished by hue and would run past its
    // end if a hue had no row.
    ASSERT_EQ(std::size(kPublished), static_cast<size_t>(QXColorPalette::kHueCount));
    // Hues without published accents repeat their shades 100, 200, 400, 700.
    const int accentStandIns[] = {1, 2, 4, 7};
    for (int hue = 0; hue < QXColorPalette::kHueCount; ++hue) {
        const PublishedHue& published = kPublished[hue];
        SCOPED_TRACE(published.key);
        EXPECT_STREQ(QXColorPalette::GetHueName(hue), published.name);
        std::vector<std::uint32_t> expected = ParseHexList(published.shades);
        ASSERT_TRUE(expected.size() == 10 || expected.size() == 14);
        // Each push brings the size nearer to 14, so a row of ten takes exactly four steps. For
        // Brown, index 10 gets shade 1 (d7ccc8), 11 gets shade 2, 12 gets shade 4 and 13 gets
        // shade 7 (5d4037). Rows with accents skip the loop.
        for (int i = 0; expected.size() < 14; ++i)
            expected.push_back(expected[accentStandIns[i]]);
        for (int shade = 0; shade < QXColorPalette::kShadeCount; ++shade)
            EXPECT_EQ(QXColorPalette::GetShadeColor(hue, shade), expected[shade]) << "shade index " << shade;
    }
}

TEST(QXColorPaletteTest, OutsideTheTableIsBlackNamelessAndDark) {
    // One step outside each edge, then the integer extremes, where index arithmetic done before
    // the range check would overflow. In a flat table {0, 14} would be 0 * 14 + 14 and land on
    // Pink 50 instead of giving black.
    const int cells[][2] = {{-1, 0}, {19, 0}, {0, -1}, {0, 14}, {INT32_MIN, INT32_MAX}};
    for (const auto& cell : cells) {
        EXPECT_EQ(QXColorPalette::GetShadeColor(cell[0], cell[1]), 0u);
        EXPECT_FALSE(QXColorPalette::IsLightShade(cell[0], cell[1]));
    }
    EXPECT_EQ(QXColorPalette::GetHueName(-1), nullptr);
    EXPECT_EQ(QXColorPalette::GetHueName(19), nullptr);
}

TEST(QXColorPaletteTest, FindHueComparesExactly) {
    struct Case {
        const wchar_t* name;
        int hue; // -1: no match
    };
    // The misses are near ones: another spelling, another case, a trailing or inner blank, and an
    // empty text.
    const Case cases[] = {{L"Red", 0},    {L"Cyan", 7},      {L"Ameber", 13}, {L"BlueGrey", 18},
                          {L"Amber", -1}, {L"cyan", -1},     {L"CYAN", -1},   {L"Cyan ", -1},
                          {L"", -1},      {L"Blue Grey", -1}};
    for (const auto& c : cases) {
        // 99 is no valid hue, so finding it unchanged after a miss shows that FindHue wrote
        // nothing.
        int hue = 99;
        EXPECT_EQ(QXColorPalette::FindHue(c.name, hue), c.hue >= 0) << c.name;
        EXPECT_EQ(hue, c.hue >= 0 ? c.hue : 99) << c.name;
    }
}

// For each hue: the last light shade of 50..900 and the last light accent
// (the light shades always run from 50 and from A100).
TEST(QXColorPaletteTest, LightShadesPerHue) {
    const char* const shadeNames[] = {"50",  "100", "200", "300",  "400",  "500",  "600",
                                      "700", "800", "900", "A100", "A200", "A400", "A700"};
    struct Case {
        const char* lastMain;
        const char* lastAccent;
    };
    // The hue index picks the row, so the rows must stay in palette order.
    const Case cases[QXColorPalette::kHueCount] = {
        {"300", "A100"}, // Red
        {"200", "A100"}, // Pink
        {"200", "A100"}, // Purple
        {"200", "A100"}, // DeepPurple
        {"200", "A100"}, // Indigo
        {"400", "A100"}, // Blue
        {"500", "A400"}, // LightBlue
        {"600", "A700"}, // Cyan
        {"400", "A700"}, // Teal
        {"500", "A700"}, // Green
        {"600", "A700"}, // LightGreen
        {"800", "A700"}, // Lime
        {"900", "A700"}, // Yellow
        {"900", "A700"}, // Ameber
        {"700", "A700"}, // Orange
        {"400", "A200"}, // DeepOrange
        {"100", "A100"}, // Brown
        {"500", "A400"}, // Grey
        {"300", "A200"}, // BlueGrey
    };
    for (int hue = 0; hue < QXColorPalette::kHueCount; ++hue) {
        // The flag falls just after the named last light shade, so that shade itself is still
        // expected to be light. For Red, 50 to 300 are light and 400 to 900 dark; index 10 (A100)
        // raises the flag again, and it falls after A100, leaving A200 to A700 dark.
        bool light = true;
        for (int shade = 0; shade < QXColorPalette::kShadeCount; ++shade) {
            if (shade == 10)
                light = true;
            EXPECT_EQ(QXColorPalette::IsLightShade(hue, shade), light)
                << QXColorPalette::GetHueName(hue) << " " << shadeNames[shade];
            // A std::string, so that == compares the text and not the addresses of two literals.
            const std::string name = shadeNames[shade];
            if (name == cases[hue].lastMain || name == cases[hue].lastAccent)
                light = false;
        }
    }
}

TEST(QXColorPaletteTest, DepthSelectsTwoShades) {
    // Shade indexes, not shade names: depth 4 gives {5, 8}, the shades 500 and 800. Neither number
    // falls as the depth grows, and at depth 8 they meet at 9 (shade 900).
    const int expected[][2] = {{1, 3}, {2, 4}, {3, 5}, {4, 7}, {5, 8}, {6, 8}, {7, 9}, {8, 9}, {9, 9}};
    for (int depth = 0; depth < QXColorPalette::kDepthCount; ++depth) {
        int first = -1, second = -1;
        ASSERT_TRUE(QXColorPalette::GetDepthShades(depth, first, second));
        EXPECT_EQ(first, expected[depth][0]) << depth;
        EXPECT_EQ(second, expected[depth][1]) << depth;
    }
    for (int depth : {-1, 9, INT32_MAX}) {
        // Two different marks, so a write to either out, or a swap of the two, shows up.
        int first = 42, second = 43;
        EXPECT_FALSE(QXColorPalette::GetDepthShades(depth, first, second));
        EXPECT_EQ(first, 42);
        EXPECT_EQ(second, 43);
    }
}

// Reads one role colour and packs it as 0xRRGGBB for comparison with the tables. Each call is also
// checked for Ok and for opacity 255; a starts at 0, so an opacity that is not written fails too.
std::uint32_t RoleColor(int hue, int depth, int role) {
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(QXColorPalette::GetPaletteColor(hue, depth, role, a, r, g, b), QXResult::Ok);
    EXPECT_EQ(a, 255);
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

TEST(QXColorPaletteTest, RoleColours) {
    struct Case {
        int hue, depth, role;
        std::uint32_t rgb;
    };
    // The text colours are 40 % of each channel, rounded down: Yellow 900 is 245, 127, 23 and
    // gives 98, 50, 9, which is 0x623209. When the first shade is dark or cannot be found the text
    // is white, so an accent that is black for want of a hue still gets white text.
    const Case cases[] = {
        // The default selection, Cyan at depth 4: 500 is light, so the text
        // is Cyan 500 at 40 %, fractions dropped (212 -> 84, not 85).
        {7, 4, 2, 0x00bcd4},
        {7, 4, 3, 0x00838f},
        {7, 4, 0, 0x004b54},
        {7, 4, 1, 0x004b54},
        // Indigo 500 is dark: white text.
        {4, 4, 2, 0x3f51b5},
        {4, 4, 3, 0x283593},
        {4, 4, 0, 0xffffff},
        {4, 4, 1, 0xffffff},
        // Yellow at depth 8 uses shade 900 twice, and 900 is light.
        {12, 8, 2, 0xf57f17},
        {12, 8, 3, 0xf57f17},
        {12, 8, 0, 0x623209},
        {12, 8, 1, 0x623209},
        // The depth picks the shades: Red 100/300 (100 light), 400/700 (400 dark).
        {0, 0, 2, 0xffcdd2},
        {0, 0, 3, 0xe57373},
        {0, 0, 0, 0x665254},
        {0, 3, 2, 0xef5350},
        {0, 3, 3, 0xd32f2f},
        {0, 3, 0, 0xffffff},
        // Brown is light only at 50 and 100.
        {16, 0, 1, 0x565150},
        {16, 1, 1, 0xffffff},
        // A hue outside the palette: black accents, white text.
        {19, 4, 2, 0x000000},
        {19, 4, 3, 0x000000},
        {19, 4, 0, 0xffffff},
        {-1, 4, 2, 0x000000},
        {-1, 4, 0, 0xffffff},
        // A depth outside 0..8 selects no shade.
        {7, 9, 2, 0x000000},
        {7, 9, 3, 0x000000},
        {7, 9, 0, 0xffffff},
        {7, -1, 2, 0x000000},
        {7, -1, 1, 0xffffff},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoleColor(c.hue, c.depth, c.role), c.rgb)
            << "hue " << c.hue << " depth " << c.depth << " role " << c.role;
    }
}

TEST(QXColorPaletteTest, OtherRolesAreOpaqueBlackForEveryHueAndDepth) {
    // Runs up to and including kHueCount, so hue 19 shows that an unknown role stays black outside
    // the palette too, where the text roles give white.
    for (int hue = 0; hue <= QXColorPalette::kHueCount; ++hue) {
        for (int depth = 0; depth < QXColorPalette::kDepthCount; ++depth) {
            for (int role : {4, 5, -1, INT32_MAX})
                EXPECT_EQ(RoleColor(hue, depth, role), 0u) << hue << " " << depth << " " << role;
        }
    }
}

TEST(QXColorPaletteTest, ColorForRoleUsesTheGivenSelection) {
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(QXColorPalette::GetColorForRole(QXColorPalette::kDefaultHueIndex, QXColorPalette::kDefaultDepth,
                                              QXColorPalette::kRoleDarkAccent, a, r, g, b),
              QXResult::Ok);
    // Opacity goes into the top byte here, so one comparison covers all four outs: 0xff, then Cyan
    // 800 (00838f), the second shade of depth 4.
    EXPECT_EQ((std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b, 0xff00838fu);
}

} // namespace
