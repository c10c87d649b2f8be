#pragma once

#include <cstdint>
#include <string>

// How the program draws popup menus: the theme's "popupMenu." settings and
// the menu font. Loaded on the UI thread at start and at every theme change;
// read from any thread as a copy.
struct MenuTheme {
    // "popupMenu.item.custom": menus are drawn by the program at all.
    bool custom = false;
    // "popupMenu.item.height", pixels: every item with a label, and the row
    // height of the column plan.
    int itemHeight = 0;
    // "popupMenu.item.padding.width", units of 96 DPI.
    int paddingWidth = 0;
    // "popupMenu.item.padding.height", pixels: the hover fill's inset.
    int paddingHeight = 0;
    // "popupMenu.item.drawShortcutText": labels keep their shortcut text and
    // mnemonic.
    bool drawShortcutText = false;
    // The desktop's font family with the theme's character height in pixels
    // ("popupMenu.item.text.font.height") and weight (".bold").
    std::string fontFamily = "Sans";
    int fontPixelHeight = 0;
    bool fontBold = false;
    // Colours as 0xRRGGBB.
    std::uint32_t textColor = 0;
    std::uint32_t backgroundColor = 0;
    std::uint32_t hoverTextColor = 0;
    std::uint32_t hoverBackgroundColor = 0;
    std::uint32_t disabledTextColor = 0;
    std::uint32_t separatorColor = 0;
};

// The theme last stored; the defaults above before the first.
MenuTheme GetMenuTheme();
// Replaces the theme for every later reader.
void StoreMenuTheme(const MenuTheme& theme);

// The two values the popup hooks ask for.
bool AreCustomMenusEnabled();
int GetMenuRowHeight();
