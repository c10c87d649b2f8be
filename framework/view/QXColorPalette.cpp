/*
 * Finds colours in constant tables indexed by hue and shade, and turns a hue, a depth and a role
 * into one opaque colour. The depth is first mapped to two shade columns, one for each accent;
 * text on the accent is white, or the accent itself darkened where its shade is marked as light.
 * Indexes are checked before a table is read, and bad ones give null, false or black. Only the
 * numeric index ties the tables together, so they must keep the same order of hues and shades.
 */
#include "framework/view/QXColorPalette.h"

#include <array>

namespace {

using ShadeRow = std::array<std::uint32_t, QXColorPalette::kShadeCount>;
using LightRow = std::array<bool, QXColorPalette::kShadeCount>;

// The position is the hue number used throughout. FindHue matches these spellings exactly, so
// changing one makes lookups by the old name fail, and moving one means moving its row in both
// tables below.
constexpr std::array<const wchar_t*, QXColorPalette::kHueCount> kHueNames = {
    L"Red",    L"Pink",       L"Purple", L"DeepPurple", L"Indigo",  L"Blue",   L"LightBlue",
    L"Cyan",   L"Teal",       L"Green",  L"LightGreen", L"Lime",    L"Yellow", L"Ameber",
    L"Orange", L"DeepOrange", L"Brown",  L"Grey",       L"BlueGrey"};

// The 2014 Material Design palette, hues in the order of kHueNames. Brown,
// Grey and BlueGrey have no accent shades there; their accent columns repeat
// their shades 100, 200, 400 and 700.
// Each row: shades 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, then the
// accents A100, A200, A400, A700.
constexpr std::array<ShadeRow, QXColorPalette::kHueCount> kPalette = {{
    {{0xffebee, 0xffcdd2, 0xef9a9a, 0xe57373, 0xef5350, 0xf44336, 0xe53935, 0xd32f2f, 0xc62828, 0xb71c1c,
      0xff8a80, 0xff5252, 0xff1744, 0xd50000}}, // Red
    {{0xfce4ec, 0xf8bbd0, 0xf48fb1, 0xf06292, 0xec407a, 0xe91e63, 0xd81b60, 0xc2185b, 0xad1457, 0x880e4f,
      0xff80ab, 0xff4081, 0xf50057, 0xc51162}}, // Pink
    {{0xf3e5f5, 0xe1bee7, 0xce93d8, 0xba68c8, 0xab47bc, 0x9c27b0, 0x8e24aa, 0x7b1fa2, 0x6a1b9a, 0x4a148c,
      0xea80fc, 0xe040fb, 0xd500f9, 0xaa00ff}}, // Purple
    {{0xede7f6, 0xd1c4e9, 0xb39ddb, 0x9575cd, 0x7e57c2, 0x673ab7, 0x5e35b1, 0x512da8, 0x4527a0, 0x311b92,
      0xb388ff, 0x7c4dff, 0x651fff, 0x6200ea}}, // DeepPurple
    {{0xe8eaf6, 0xc5cae9, 0x9fa8da, 0x7986cb, 0x5c6bc0, 0x3f51b5, 0x3949ab, 0x303f9f, 0x283593, 0x1a237e,
      0x8c9eff, 0x536dfe, 0x3d5afe, 0x304ffe}}, // Indigo
    {{0xe3f2fd, 0xbbdefb, 0x90caf9, 0x64b5f6, 0x42a5f5, 0x2196f3, 0x1e88e5, 0x1976d2, 0x1565c0, 0x0d47a1,
      0x82b1ff, 0x448aff, 0x2979ff, 0x2962ff}}, // Blue
    {{0xe1f5fe, 0xb3e5fc, 0x81d4fa, 0x4fc3f7, 0x29b6f6, 0x03a9f4, 0x039be5, 0x0288d1, 0x0277bd, 0x01579b,
      0x80d8ff, 0x40c4ff, 0x00b0ff, 0x0091ea}}, // LightBlue
    {{0xe0f7fa, 0xb2ebf2, 0x80deea, 0x4dd0e1, 0x26c6da, 0x00bcd4, 0x00acc1, 0x0097a7, 0x00838f, 0x006064,
      0x84ffff, 0x18ffff, 0x00e5ff, 0x00b8d4}}, // Cyan
    {{0xe0f2f1, 0xb2dfdb, 0x80cbc4, 0x4db6ac, 0x26a69a, 0x009688, 0x00897b, 0x00796b, 0x00695c, 0x004d40,
      0xa7ffeb, 0x64ffda, 0x1de9b6, 0x00bfa5}}, // Teal
    {{0xe8f5e9, 0xc8e6c9, 0xa5d6a7, 0x81c784, 0x66bb6a, 0x4caf50, 0x43a047, 0x388e3c, 0x2e7d32, 0x1b5e20,
      0xb9f6ca, 0x69f0ae, 0x00e676, 0x00c853}}, // Green
    {{0xf1f8e9, 0xdcedc8, 0xc5e1a5, 0xaed581, 0x9ccc65, 0x8bc34a, 0x7cb342, 0x689f38, 0x558b2f, 0x33691e,
      0xccff90, 0xb2ff59, 0x76ff03, 0x64dd17}}, // LightGreen
    {{0xf9fbe7, 0xf0f4c3, 0xe6ee9c, 0xdce775, 0xd4e157, 0xcddc39, 0xc0ca33, 0xafb42b, 0x9e9d24, 0x827717,
      0xf4ff81, 0xeeff41, 0xc6ff00, 0xaeea00}}, // Lime
    {{0xfffde7, 0xfff9c4, 0xfff59d, 0xfff176, 0xffee58, 0xffeb3b, 0xfdd835, 0xfbc02d, 0xf9a825, 0xf57f17,
      0xffff8d, 0xffff00, 0xffea00, 0xffd600}}, // Yellow
    {{0xfff8e1, 0xffecb3, 0xffe082, 0xffd54f, 0xffca28, 0xffc107, 0xffb300, 0xffa000, 0xff8f00, 0xff6f00,
      0xffe57f, 0xffd740, 0xffc400, 0xffab00}}, // Ameber
    {{0xfff3e0, 0xffe0b2, 0xffcc80, 0xffb74d, 0xffa726, 0xff9800, 0xfb8c00, 0xf57c00, 0xef6c00, 0xe65100,
      0xffd180, 0xffab40, 0xff9100, 0xff6d00}}, // Orange
    {{0xfbe9e7, 0xffccbc, 0xffab91, 0xff8a65, 0xff7043, 0xff5722, 0xf4511e, 0xe64a19, 0xd84315, 0xbf360c,
      0xff9e80, 0xff6e40, 0xff3d00, 0xdd2c00}}, // DeepOrange
    {{0xefebe9, 0xd7ccc8, 0xbcaaa4, 0xa1887f, 0x8d6e63, 0x795548, 0x6d4c41, 0x5d4037, 0x4e342e, 0x3e2723,
      0xd7ccc8, 0xbcaaa4, 0x8d6e63, 0x5d4037}}, // Brown
    {{0xfafafa, 0xf5f5f5, 0xeeeeee, 0xe0e0e0, 0xbdbdbd, 0x9e9e9e, 0x757575, 0x616161, 0x424242, 0x212121,
      0xf5f5f5, 0xeeeeee, 0xbdbdbd, 0x616161}}, // Grey
    {{0xeceff1, 0xcfd8dc, 0xb0bec5, 0x90a4ae, 0x78909c, 0x607d8b, 0x546e7a, 0x455a64, 0x37474f, 0x263238,
      0xcfd8dc, 0xb0bec5, 0x78909c, 0x455a64}}, // BlueGrey
}};

// Where dark text reads on the shade (light) rather than white (dark).
constexpr bool X = true;
// A shade marked with this gets white text in GetPaletteColor; one marked X gets a darkened copy
// of itself.
constexpr bool o = false;
// Columns as in kPalette: 50 to 900, then A100, A200, A400, A700.
constexpr std::array<LightRow, QXColorPalette::kHueCount> kLightShades = {{
    {{X, X, X, X, o, o, o, o, o, o, X, o, o, o}}, // Red
    {{X, X, X, o, o, o, o, o, o, o, X, o, o, o}}, // Pink
    {{X, X, X, o, o, o, o, o, o, o, X, o, o, o}}, // Purple
    {{X, X, X, o, o, o, o, o, o, o, X, o, o, o}}, // DeepPurple
    {{X, X, X, o, o, o, o, o, o, o, X, o, o, o}}, // Indigo
    {{X, X, X, X, X, o, o, o, o, o, X, o, o, o}}, // Blue
    {{X, X, X, X, X, X, o, o, o, o, X, X, X, o}}, // LightBlue
    {{X, X, X, X, X, X, X, o, o, o, X, X, X, X}}, // Cyan
    {{X, X, X, X, X, o, o, o, o, o, X, X, X, X}}, // Teal
    {{X, X, X, X, X, X, o, o, o, o, X, X, X, X}}, // Green
    {{X, X, X, X, X, X, X, o, o, o, X, X, X, X}}, // LightGreen
    {{X, X, X, X, X, X, X, X, X, o, X, X, X, X}}, // Lime
    {{X, X, X, X, X, X, X, X, X, X, X, X, X, X}}, // Yellow
    {{X, X, X, X, X, X, X, X, X, X, X, X, X, X}}, // Ameber
    {{X, X, X, X, X, X, X, X, o, o, X, X, X, X}}, // Orange
    {{X, X, X, X, X, o, o, o, o, o, X, X, o, o}}, // DeepOrange
    {{X, X, o, o, o, o, o, o, o, o, X, o, o, o}}, // Brown
    {{X, X, X, X, X, X, o, o, o, o, X, X, X, o}}, // Grey
    {{X, X, X, X, o, o, o, o, o, o, X, X, o, o}}, // BlueGrey
}};

// Two columns of kPalette, not shade numbers. Column 0 is shade 50, so a column n from 1 to 9 is
// shade n * 100, and {4, 7} means 400 and 700.
struct DepthShades {
    int first;
    int second;
};

// Depth 0 to 8 -> the accent shade and the darker accent shade.
constexpr std::array<DepthShades, QXColorPalette::kDepthCount> kDepthShades = {{
    {1, 3}, // 100, 300
    {2, 4}, // 200, 400
    {3, 5}, // 300, 500
    {4, 7}, // 400, 700
    {5, 8}, // 500, 800
    {6, 8}, // 600, 800
    {7, 9}, // 700, 900
    {8, 9}, // 800, 900
    {9, 9}, // 900, 900
}};

// Also the answer for an index outside the table. No entry of kPalette is pure black, so the two
// cannot be confused there.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Must be asked before either table is indexed, because operator[] of std::array need not check
// its index. Negative values do arrive: GetPaletteColor passes -1 when a depth selects no shade.
bool InTable(int hue, int shade) {
    return hue >= 0 && hue < QXColorPalette::kHueCount && shade >= 0 && shade < QXColorPalette::kShadeCount;
}

// Each channel at 40 %, the fraction dropped.
std::uint32_t Darken(std::uint32_t rgb) {
    // Built up from zero, so bits above the 24 of the colour are dropped.
    std::uint32_t result = 0;
    // Blue sits at shift 0, green at 8 and red at 16.
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = (rgb >> shift) & 0xFF;
        // Multiplies before dividing, so that the fraction is lost only once. For 0xffcdd2 the
        // channels 255, 205 and 210 become 102, 82 and 84, which gives 0x665254. The result is at
        // most 102 and so never spills into the next channel.
        result |= (channel * 4 / 10) << shift;
    }
    return result;
}

} // namespace

// The pointer leads to a string literal: it stays valid and must not be freed. Null has to be
// ruled out before a string is made from it.
const wchar_t* QXColorPalette::GetHueName(int hue) {
    if (hue < 0 || hue >= kHueCount)
        return nullptr;
    return kHueNames[hue];
}

// Compares the names in table order, case-sensitively. `hue` is written only on a match, so a
// caller can preset a default.
bool QXColorPalette::FindHue(std::wstring_view name, int& hue) {
    for (int i = 0; i < kHueCount; ++i) {
        if (name == kHueNames[i]) {
            hue = i;
            return true;
        }
    }
    return false;
}

// The colour is 0xRRGGBB without an opacity byte. Hue 5 with shade column 5, for example, is Blue
// 500, 0x2196f3.
std::uint32_t QXColorPalette::GetShadeColor(int hue, int shade) {
    return InTable(hue, shade) ? kPalette[hue][shade] : kBlack;
}

// False for an index outside the table too, which is what gives such a shade white text.
bool QXColorPalette::IsLightShade(int hue, int shade) {
    return InTable(hue, shade) && kLightShades[hue][shade];
}

// Writes the outputs only for a depth inside the table.
bool QXColorPalette::GetDepthShades(int depth, int& firstShade, int& secondShade) {
    if (depth < 0 || depth >= kDepthCount)
        return false;
    firstShade = kDepthShades[depth].first;
    secondShade = kDepthShades[depth].second;
    return true;
}

// With hue 5 (Blue) and depth 3 the columns are 4 and 7, so the accent is 0x42a5f5 and the dark
// accent 0x1976d2. Column 4 is marked light for Blue, so the text is the accent darkened,
// 0x1a4262. At depth 4 the accent moves to column 5, which is marked dark, and the text turns
// white.
QXResult QXColorPalette::GetPaletteColor(int hue, int depth, int role, std::uint8_t& opacity,
                                         std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    // A depth outside the table selects no shade: accents are black and the
    // text on them white, as for a hue outside the palette.
    int first = -1;
    int second = -1;
    // The return value can be ignored: a refused depth leaves -1 in both variables, and the
    // lookups reject that.
    GetDepthShades(depth, first, second);

    std::uint32_t rgb = kBlack;
    switch (role) {
    case kRoleAccent:
        rgb = GetShadeColor(hue, first);
        break;
    case kRoleDarkAccent:
        rgb = GetShadeColor(hue, second);
        break;
    // Text and symbols share one colour, judged by the first accent alone; the darker accent has
    // no say in it.
    case kRoleTextOnAccent:
    case kRoleSymbolOnAccent:
        rgb = IsLightShade(hue, first) ? Darken(GetShadeColor(hue, first)) : kWhite;
        break;
    // An unknown role keeps the black set above.
    default:
        break;
    }
    // Full opacity whatever the role, and the outputs are written even when the hue, depth or role
    // is unknown.
    opacity = 0xFF;
    red = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
    green = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
    blue = static_cast<std::uint8_t>(rgb & 0xFF);
    // Ok for bad input too, so a caller cannot learn from the result that a fallback colour was
    // used.
    return QXResult::Ok;
}
