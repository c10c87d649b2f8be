#pragma once

#include "shell/win/MenuTheme.h"

namespace shelltest {

// A menu theme with round numbers: program-drawn menus, items 28 pixels
// high, an inset of 8 units of 96 DPI and 2 pixels, shortcuts shown, a
// 14-pixel font, dark text on white with a light blue hover fill.
inline MenuTheme TestMenuTheme() {
    MenuTheme theme;
    theme.custom = true;
    theme.itemHeight = 28;
    theme.paddingWidth = 8;
    theme.paddingHeight = 2;
    theme.drawShortcutText = true;
    theme.fontPixelHeight = 14;
    theme.textColor = 0x212121;
    theme.backgroundColor = 0xffffff;
    theme.hoverTextColor = 0x212121;
    theme.hoverBackgroundColor = 0xe0f7fa;
    theme.disabledTextColor = 0x9e9e9e;
    theme.separatorColor = 0xe0e0e0;
    return theme;
}

} // namespace shelltest
