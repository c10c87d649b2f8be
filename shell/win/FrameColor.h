#pragma once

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
