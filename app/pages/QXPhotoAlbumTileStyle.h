#pragma once

#include <cstdint>
#include <string>

// The inline style that makes a picture cover its square tile, centred:
// "width:W%; height:H%; left:L%; top:T%;". The longer side overflows the
// tile by its proportion and is moved back by half the overflow. A picture
// whose width or height is 0 (its size unknown) is styled as a square.
void GetThumbnailStyle(std::uint32_t width, std::uint32_t height, std::wstring& out);

// The style that turns a picture upright by its EXIF orientation (2 to 8):
// "transform: <turn>; image-orientation: none;". The program turns its
// thumbnails itself, so the browser is told not to turn them by their own
// EXIF data as well. Empty for 0, 1 and unknown orientations. Always true.
bool GetOrientationTransformStyle(std::uint32_t orientation, std::wstring& out);
