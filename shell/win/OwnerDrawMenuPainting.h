#pragma once

#include "shell/win/MenuTheme.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <string>

// How a program-drawn menu item is measured and painted in the menu theme.
// Sizes are pixels; the theme's horizontal inset is in units of 96 DPI and
// scaled here, the check box (16 x 15), the 21-pixel height of separators
// and of items without a label are not. UI thread only, except the pure
// measures.

// The style class of a program-drawn item and of its menu: the toolkit's
// own paddings and sizes are taken away, and the menu's background is the
// theme's.
inline constexpr const char* kOwnerDrawItemStyleClass = "glimmerbox-drawn-item";
inline constexpr const char* kOwnerDrawMenuStyleClass = "glimmerbox-drawn-menu";
// The style class of a popover menu of the toolkit's own (its buttons are
// no menu items): while it is shown it takes the theme's colours and font.
inline constexpr const char* kOwnerDrawPopoverStyleClass = "glimmerbox-drawn-popover";

// Loads the style of those classes for the theme on the default screen;
// nothing without a display.
void UpdateOwnerDrawMenuStyle(const MenuTheme& theme);

// What an item shows, as far as its size goes.
struct MenuItemContent {
    bool separator = false;
    bool hidden = false;   // a separator at a column break
    bool hasLabel = false; // a label that is not empty
    int textWidth = 0;     // the label's text before its tab, in the menu font
    bool hasShortcut = false;
    int shortcutWidth = 0;   // the text after the tab
    bool hasSubmenu = false; // room for the submenu arrow
};
struct MenuItemSize {
    int width = 0;
    int height = 0;
    bool operator==(const MenuItemSize&) const = default;
};
// Separator: 0 wide, 21 high (0 when hidden). No label: 0 x 21. Otherwise
// 3 insets + text + 16 for the check box, 20 units more with a shortcut,
// 16 units more with a submenu; the theme's item height.
MenuItemSize MeasureMenuItem(const MenuItemContent& content, const MenuTheme& theme, float dpi);

// Places inside an item `height` pixels high, from the item's own left edge.
struct MenuItemLayout {
    int checkX = 0; // check box, 16 x 15
    int checkY = 0;
    int textX = 0;         // label text
    int shortcutRight = 0; // right edge of the shortcut text, from the right
    int separatorLeft = 0; // separator line
    int separatorRight = 0;
};
MenuItemLayout LayOutMenuItem(int height, const MenuTheme& theme, float dpi);

// The label as the menu shows it, with '&' before the mnemonic ("&&" for a
// plain '&') and, when the item has a shortcut, a tab and the shortcut's
// text. With `keepShortcut` false the text is cut before its last tab and
// then before its last mnemonic in parentheses ("Sort(&S)\tCtrl+S" gives
// "Sort").
std::wstring GetMenuItemLabel(GtkWidget* item, bool keepShortcut);
// The two cuts of GetMenuItemLabel on a text.
std::wstring CutMenuItemLabel(const std::wstring& label);

// The label of an item split at its tab: the text and the shortcut.
struct MenuItemText {
    std::wstring text;
    std::wstring shortcut;
};
// The label of `item` (not a separator) as the theme shows it.
MenuItemText GetMenuItemText(GtkWidget* item, const MenuTheme& theme);

// Measures `item` (a GtkMenuItem) in the theme's font.
MenuItemSize MeasureMenuItemWidget(GtkWidget* item, bool hidden, const MenuTheme& theme);
// The same with the item's label already read.
MenuItemSize MeasureMenuItemWidget(GtkWidget* item, bool hidden, const MenuTheme& theme,
                                   const MenuItemText& label);
// Paints the whole item into `cr` over its allocation, with `label` as its
// text.
void PaintMenuItem(GtkWidget* item, cairo_t* cr, bool hidden, const MenuTheme& theme,
                   const MenuItemText& label);
