#pragma once

#include <cmath>

// Device-independent pixels (1/96 inch) against physical pixels at a given
// dpi, each to the nearest whole number, halves away from zero.

inline int PixelsToDips(int pixels, float dpi) {
    const float scale = dpi > 0.0f ? dpi / 96.0f : 1.0f;
    return static_cast<int>(std::lround(static_cast<double>(pixels) / scale));
}

inline int DipsToPixels(int dips, float dpi) {
    const float scale = dpi > 0.0f ? dpi / 96.0f : 1.0f;
    return static_cast<int>(std::lround(static_cast<double>(dips) * scale));
}

// A measured length in pixels, cut to whole DIPs and brought back to pixels,
// the way text metrics are reported.
inline int MeasuredPixels(double pixels, float dpi) {
    const float scale = dpi > 0.0f ? dpi / 96.0f : 1.0f;
    return DipsToPixels(static_cast<int>(pixels / scale), dpi);
}
