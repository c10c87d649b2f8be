#pragma once

#include <cstdint>

// A colour of the frame and its bars, each channel 0 to 1.
struct FrameRgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The palette colour of `role` (0 caption text, 1 toolbar icons, 2 frame
// background, 3 borders) when the theme's "frame.readColorFromSetting" is
// true, else the theme's colour `key`. Black without a theme service.
FrameRgb GetFrameColor(int role, const wchar_t* key);

// The colour, as 0xRRGGBB, of what is drawn on the frame: the caption text
// (`role` 0) or the toolbar icons (role 1). From the palette, it is made
// readable on the palette's frame background (ReadableOn); a theme's own
// colour `key` is taken as the theme gives it.
std::uint32_t GetFrameForegroundColor(int role, const wchar_t* key);

// The contrast ratio of two colours (0xRRGGBB) by their relative luminance,
// 1 (the same) to 21 (black and white).
double ContrastRatio(std::uint32_t a, std::uint32_t b);

// The contrast that text and thin icon strokes on the frame keep at least.
inline constexpr double kFrameForegroundContrast = 7.0;

// `foreground` taken towards black (when it is darker than `background`)
// or towards white (when it is lighter), keeping its hue, just until it
// reaches kFrameForegroundContrast against `background`; unchanged when it
// already does, black or white when even they do not.
std::uint32_t ReadableOn(std::uint32_t foreground, std::uint32_t background);
