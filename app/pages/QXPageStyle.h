#pragma once

#include "framework/core/QXResult.h"

#include <cstdint>
#include <string>

class IQXBrowser;

// The theme's part of the pages' shared style sheet: colours as "#rrggbb"
// and the touch mode, which the background snippet hands to the page as
// CSS custom properties (--qx-background, --qx-surface, --qx-text,
// --qx-text-muted, --qx-accent, --qx-on-accent) and the class "qx-touch"
// of the root element.
struct QXPageStyle {
    std::uint32_t background = 0x111417; // 0xRRGGBB
    std::uint32_t accent = 0x00838F;
    bool touch = false;
};

// The style of the current theme: the page background "frame.client.background.color",
// the accent the border colour of the user's palette hue (role 3), else the
// theme's "frame.border.color", and the touch mode. The defaults above
// without a theme service.
QXPageStyle GetCurrentPageStyle();

// Gives the browser the current style's background colour, which it shows
// from its first frame until the page paints (and wherever it paints
// nothing); the browser's result.
QXResult SetThemePageBackground(IQXBrowser& browser);

// The style as a script object literal, all text the program's own:
// {"background":"#111417","surface":"#...","text":"#...","textMuted":"#...",
//  "accent":"#00838f","onAccent":"#...","dark":true,"touch":false}.
// Text colours are picked for contrast with the background (light text on a
// dark background and the other way round); the surface is the background
// moved a little toward the text.
std::wstring FormatPageStyle(const QXPageStyle& style);
