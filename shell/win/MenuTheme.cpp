/*
 * Fills a menu theme from the theme service's values and the desktop's font family, then puts it
 * in force. Loading ends in SetMenuTheme, so a theme that was read and one that was handed in take
 * the same path.
 */
#include "shell/win/MenuTheme.h"

#include "app/slideshow/win/QXWinGraphics.h"
#include "framework/view/IQXThemeService.h"
#include "shell/win/OwnerDrawMenuPainting.h"

QXResult LoadMenuTheme() {
    // Filled completely in a local before it is set, so no half-read theme is ever stored.
    MenuTheme theme;
    theme.itemHeight = GetThemeInteger(L"popupMenu.item.height");
    theme.custom = GetThemeBoolean(L"popupMenu.item.custom");
    theme.paddingWidth = GetThemeInteger(L"popupMenu.item.padding.width");
    theme.paddingHeight = GetThemeInteger(L"popupMenu.item.padding.height");
    theme.drawShortcutText = GetThemeBoolean(L"popupMenu.item.drawShortcutText");
    theme.fontFamily = DesktopUiFontFamily();
    theme.fontPixelHeight = GetThemeInteger(L"popupMenu.item.text.font.height");
    theme.fontBold = GetThemeBoolean(L"popupMenu.item.text.font.bold");
    theme.textColor = GetThemeColor(L"popupMenu.item.text.color");
    theme.backgroundColor = GetThemeColor(L"popupMenu.item.background.color");
    theme.hoverTextColor = GetThemeColor(L"popupMenu.itemHover.text.color");
    theme.hoverBackgroundColor = GetThemeColor(L"popupMenu.itemHover.background.color");
    theme.disabledTextColor = GetThemeColor(L"popupMenu.itemDisable.text.color");
    theme.separatorColor = GetThemeColor(L"popupMenu.item.separator.color");
    SetMenuTheme(theme);
    return QXResult::Ok;
}

void SetMenuTheme(const MenuTheme& theme) {
    // The stored theme and the style of program-drawn menus come from the same value; setting one
    // alone would let them differ.
    StoreMenuTheme(theme);
    UpdateOwnerDrawMenuStyle(theme);
}
