#pragma once

#include "framework/core/QXResult.h"

#include <cstdint>
#include <string_view>

// The fixed colour palette: 19 hues x 14 shades, and the colours of the four
// colour roles derived from a hue and a colour depth (0 to 8). The theme
// service keeps the user's hue and depth and answers its palette and role
// queries from here.
//
// Shade index 0 to 13 stands for the shades 50, 100, 200, 300, 400, 500, 600,
// 700, 800, 900, A100, A200, A400, A700.
class QXColorPalette {
public:
    static constexpr int kHueCount = 19;
    static constexpr int kShadeCount = 14;
    static constexpr int kDepthCount = 9;
    static constexpr int kDefaultHueIndex = 7; // "Cyan"
    static constexpr int kDefaultDepth = 4;

    // Colour roles. Roles 0 and 1 both give the colour for text and symbols
    // drawn on the accent colour; any other role is black.
    static constexpr int kRoleTextOnAccent = 0;
    static constexpr int kRoleSymbolOnAccent = 1;
    static constexpr int kRoleAccent = 2;
    static constexpr int kRoleDarkAccent = 3;

    // The hue's name ("Red" ... "BlueGrey"); nullptr outside 0 to 18.
    static const wchar_t* GetHueName(int hue);
    // Exact, case-sensitive match against the hue names; on a match sets
    // `hue` to its index and returns true, otherwise leaves it untouched.
    static bool FindHue(std::wstring_view name, int& hue);

    // The palette entry as 0xRRGGBB; 0 (black) outside the table.
    static std::uint32_t GetShadeColor(int hue, int shade);
    // Whether dark text reads on that shade; false outside the table.
    static bool IsLightShade(int hue, int shade);
    // The two shade indexes that a depth selects (accent, darker accent);
    // false and outs untouched outside 0 to 8.
    static bool GetDepthShades(int depth, int& firstShade, int& secondShade);

    // The colour of `role` for a hue and depth; opacity is always 255.
    // Roles 2 and 3 give the depth's first and second shade (black when the
    // hue or depth is outside the palette). Roles 0 and 1 give the first
    // shade at 40 % when that shade is light, else white. Always Ok.
    static QXResult GetPaletteColor(int hue, int depth, int role, std::uint8_t& opacity, std::uint8_t& red,
                                    std::uint8_t& green, std::uint8_t& blue);

    // The role colours of the user's current selection: the theme service
    // passes its current colour index and colour depth.
    static QXResult GetColorForRole(int colorIndex, int colorDepth, int role, std::uint8_t& opacity,
                                    std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
        return GetPaletteColor(colorIndex, colorDepth, role, opacity, red, green, blue);
    }
};
