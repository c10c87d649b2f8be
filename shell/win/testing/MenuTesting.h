#pragma once

#include "platform/testing/WebTesting.h"
#include "shell/win/HookForMenuToOwnerDrawMenu.h"
#include "shell/win/MenuTheme.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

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

// The program's popup-menu hooks and the test's menu theme, for a fixture
// that opens popups (its own, the toolkit's or a web view's context menu):
// Install from the suite's set-up, UseCustomMenus in the test; the default
// theme is back when the object goes.
class ProgramMenus {
public:
    // The colour the program draws behind the items of custom menus.
    static constexpr std::uint32_t kBackground = 0x2E7D5B;
    static platform::testing::Rgb BackgroundRgb() {
        return {static_cast<std::uint8_t>(kBackground >> 16), static_cast<std::uint8_t>(kBackground >> 8),
                static_cast<std::uint8_t>(kBackground)};
    }

    // Redirects the toolkit's popups to the program's (once per process).
    // False when the menu theme did not load.
    static bool Install() { return InstallTrackPopupMenuHooks(); }

    ProgramMenus() = default;
    ~ProgramMenus() { SetMenuTheme(MenuTheme{}); }
    ProgramMenus(const ProgramMenus&) = delete;
    ProgramMenus& operator=(const ProgramMenus&) = delete;

    // The test theme, with custom menus on or off and kBackground.
    void UseCustomMenus(bool on) const {
        MenuTheme theme = TestMenuTheme();
        theme.custom = on;
        theme.backgroundColor = kBackground;
        SetMenuTheme(theme);
    }
};

// The popup menu shown on screen now (the last one mapped), if any.
inline GtkMenu* ShownPopupMenu() {
    GtkMenu* shown = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node; node = node->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(node->data));
        if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
            shown = GTK_MENU(child);
    }
    g_list_free(toplevels);
    return shown;
}

// The items of `menu` that are shown, in order.
inline std::vector<GtkWidget*> VisibleMenuItems(GtkMenu* menu) {
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* node = children; node; node = node->next)
        if (gtk_widget_get_visible(GTK_WIDGET(node->data)))
            items.push_back(GTK_WIDGET(node->data));
    g_list_free(children);
    return items;
}

} // namespace shelltest
