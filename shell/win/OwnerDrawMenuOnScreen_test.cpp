#include "shell/win/OwnerDrawMenu.h"

#include "framework/core/QXSystemQueries.h"
#include "platform/WidgetOrigin.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/MenuColumnPlan.h"
#include "shell/win/OwnerDrawMenuPainting.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/MenuTesting.h"
#include "shell/win/testing/ScreenClicks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using platform::testing::Near;
using platform::testing::Rgb;

Rgb ToRgb(std::uint32_t color) {
    return {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color)};
}

class OwnerDrawMenuOnScreenTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        saved = GetMenuTheme();
        theme = shelltest::TestMenuTheme();
        theme.itemHeight = 24;
        SetMenuTheme(theme);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 120, 60);
        // Clear of the screen's edges, where other tests' bars stay on top.
        gtk_window_move(GTK_WINDOW(window), 300, 150);
        gtk_widget_show(window);
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
    }
    void TearDown() override {
        if (menu) {
            PopDown();
            gtk_widget_destroy(GTK_WIDGET(menu));
        }
        screen.reset();
        gtk_widget_destroy(window);
        RunUntilIdle();
        SetMenuTheme(saved);
        GtkFixture::TearDown();
    }

    // Whether the pixel at (x, y) of `widget` shows `color`, waiting a
    // while for the screen to show it.
    bool Shows(GtkWidget* widget, int x, int y, std::uint32_t color) {
        Rgb seen;
        const bool shown = RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(widget, x, y, seen) && Near(seen, ToRgb(color), 12);
            },
            std::chrono::seconds(20));
        if (!shown) {
            ADD_FAILURE() << "at " << x << "," << y << " " << int(seen.red) << "," << int(seen.green) << ","
                          << int(seen.blue);
        }
        return shown;
    }

    // How many pixels of the check box of `item` are close to the text
    // colour. The menu is raised and repainted first, then the whole box is
    // read at once, so another test's window has no time to come between.
    int DarkPixelsInCheckBox(GtkWidget* item) {
        const MenuItemLayout layout =
            LayOutMenuItem(gtk_widget_get_allocated_height(item), theme, GetScreenDPI());
        Rgb ignored;
        (void)platform::testing::ReadScreenPixel(item, 0, 0, ignored); // only to raise the menu
        RunUntilIdle();
        int originX = 0;
        int originY = 0;
        if (!platform::WidgetScreenOrigin(item, originX, originY)) {
            return 0;
        }
        GdkPixbuf* box = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + layout.checkX,
                                                    originY + layout.checkY, 16, 15);
        if (!box) {
            return 0;
        }
        const int stride = gdk_pixbuf_get_rowstride(box);
        const int channels = gdk_pixbuf_get_n_channels(box);
        const guchar* pixels = gdk_pixbuf_get_pixels(box);
        int dark = 0;
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 16; ++x) {
                const guchar* pixel = pixels + y * stride + x * channels;
                if (Near(Rgb{pixel[0], pixel[1], pixel[2]}, ToRgb(theme.textColor), 60)) {
                    ++dark;
                }
            }
        }
        g_object_unref(box);
        return dark;
    }

    // Shows the menu below the window's top left corner; the popup window.
    // The screen is the test's from then on: the popup lies over other
    // windows.
    GtkWidget* PopUp() {
        screen.emplace();
        const GdkRectangle anchor{10, 10, 1, 1};
        gtk_menu_popup_at_rect(menu, gtk_widget_get_window(window), &anchor, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
        EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(menu)); }));
        return gtk_widget_get_toplevel(GTK_WIDGET(menu));
    }

    // Moves the pointer onto the middle of `item` and waits until the menu
    // selects it.
    bool Hover(GtkWidget* popup, GtkWidget* item) {
        GtkAllocation place{};
        gtk_widget_get_allocation(item, &place);
        return shelltest::MovePointerInWindow(GTK_WINDOW(popup), place.x + place.width / 2,
                                              place.y + place.height / 2) &&
               RunUntil([&] { return (gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT) != 0; });
    }

    GtkWidget* Append(GtkWidget* item) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        gtk_widget_show(item);
        return item;
    }

    platform::testing::ParkedPointer parked; // before the menu shows, after it goes
    std::optional<platform::testing::ScreenLock> screen;
    // Whether the check box of `item` shows a check mark, waiting a while
    // for the screen to show it.
    bool ShowsCheckMark(GtkWidget* item) {
        return RunUntil([&] { return DarkPixelsInCheckBox(item) > 8; }, std::chrono::seconds(20));
    }

    // Hides the menu and waits until it is off the screen, so no other test
    // that reads the screen finds it over its window.
    void PopDown() {
        gtk_menu_popdown(menu);
        GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(menu));
        EXPECT_TRUE(RunUntil([&] { return !gtk_widget_get_mapped(popup); }));
        gdk_display_sync(gdk_display_get_default());
    }

    MenuTheme saved;
    MenuTheme theme;
    GtkWidget* window = nullptr;
    GtkMenu* menu = nullptr;
};

TEST_F(OwnerDrawMenuOnScreenTest, ASplitMenuShowsItsHoverFillAndTheSecondColumnsCheckMark) {
    GdkRectangle monitor{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &monitor);
    const int rows = GetMaxMenuRows(monitor.height, theme.itemHeight);
    const int count = rows + rows / 2; // two columns
    const int secondColumn = (count + 1) / 2;

    menu = GTK_MENU(gtk_menu_new());
    for (int i = 0; i < count; ++i) {
        const std::string label = "Item " + std::to_string(i);
        GtkWidget* item = i == secondColumn
                              ? gtk_check_menu_item_new_with_mnemonic(("_Checked " + label).c_str())
                              : gtk_menu_item_new_with_label(label.c_str());
        if (i == secondColumn) {
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        gtk_widget_show(item);
    }
    OwnerDrawMenu drawn(menu);
    ASSERT_TRUE(drawn.SwitchToOwnerDraw(true));

    GtkWidget* popup = PopUp();

    const std::vector<GtkWidget*> items = GetMenuItems(menu);
    GtkWidget* first = items[0];
    GtkWidget* checked = items[static_cast<std::size_t>(secondColumn)];
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_width(checked) > 1; }));
    GtkAllocation firstPlace{};
    GtkAllocation checkedPlace{};
    gtk_widget_get_allocation(first, &firstPlace);
    gtk_widget_get_allocation(checked, &checkedPlace);
    EXPECT_GT(checkedPlace.x, firstPlace.x) << "the checked item opens the second column";
    EXPECT_EQ(checkedPlace.y, firstPlace.y);
    EXPECT_EQ(firstPlace.height, 24);

    // The check mark sits in the checked item's own box, not in the first
    // column's.
    ASSERT_TRUE(Shows(checked, 2, 12, theme.backgroundColor));
    EXPECT_TRUE(ShowsCheckMark(checked));
    EXPECT_EQ(DarkPixelsInCheckBox(first), 0);

    // The pointer over the third item fills it, shrunk by the vertical
    // inset, in the hover colour; the others keep the background.
    GtkWidget* hovered = items[2];
    ASSERT_TRUE(Hover(popup, hovered));
    EXPECT_TRUE(Shows(hovered, 4, 12, theme.hoverBackgroundColor));
    EXPECT_TRUE(Shows(hovered, 4, 0, theme.backgroundColor)) << "above the fill";
    EXPECT_TRUE(Shows(items[3], 4, 12, theme.backgroundColor));

    RunFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(platform::testing::SaveWindowScreenshot(
        GTK_WINDOW(popup), std::string(GLIMMERBOX_SCREENSHOT_DIR) + "/owner-drawn-menu.png"));
    PopDown();
    EXPECT_TRUE(drawn.RestoreItems(true));
}

TEST_F(OwnerDrawMenuOnScreenTest, TheShippedThemesMenuShowsEveryKindOfItem) {
    shelltest::BarWorld world;
    ASSERT_EQ(LoadMenuTheme(), QXResult::Ok);
    theme = GetMenuTheme();
    ASSERT_TRUE(theme.custom);

    menu = GTK_MENU(gtk_menu_new());
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    GtkWidget* open = Append(gtk_menu_item_new_with_mnemonic("_Open original"));
    gtk_widget_add_accelerator(open, "activate", accelerators, GDK_KEY_o, GDK_CONTROL_MASK,
                               GTK_ACCEL_VISIBLE);
    GtkWidget* captions = Append(gtk_check_menu_item_new_with_mnemonic("Show _captions"));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(captions), TRUE);
    GtkWidget* separator = Append(gtk_separator_menu_item_new());
    GtkWidget* disabled = Append(gtk_menu_item_new_with_label("Not available here"));
    gtk_widget_set_sensitive(disabled, FALSE);
    GtkWidget* sort = Append(gtk_menu_item_new_with_mnemonic("Sort(_S)"));
    GtkWidget* submenu = gtk_menu_new();
    GSList* group = nullptr;
    for (const char* label : {"By date", "By name"}) {
        GtkWidget* choice = gtk_radio_menu_item_new_with_label(group, label);
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(choice));
        gtk_menu_shell_append(GTK_MENU_SHELL(submenu), choice);
        gtk_widget_show(choice);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(sort), submenu);
    OwnerDrawMenu drawn(menu);
    ASSERT_TRUE(drawn.SwitchToOwnerDraw(true));

    GtkWidget* popup = PopUp();
    ASSERT_TRUE(Hover(popup, open));
    const int middle = theme.itemHeight / 2;
    EXPECT_TRUE(Shows(open, 2, middle, theme.hoverBackgroundColor));
    EXPECT_TRUE(Shows(captions, 2, middle, theme.backgroundColor));
    const MenuItemLayout layout = LayOutMenuItem(21, theme, GetScreenDPI());
    EXPECT_TRUE(Shows(separator, layout.separatorLeft + 2, 10, theme.separatorColor));
    EXPECT_TRUE(Shows(separator, layout.separatorLeft - 2, 10, theme.backgroundColor));
    EXPECT_TRUE(ShowsCheckMark(captions));

    RunFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(platform::testing::SaveWindowScreenshot(
        GTK_WINDOW(popup), std::string(GLIMMERBOX_SCREENSHOT_DIR) + "/owner-drawn-menu-shipped-theme.png"));
    PopDown();
    EXPECT_TRUE(drawn.RestoreItems(true));
    g_object_unref(accelerators);
}

} // namespace
