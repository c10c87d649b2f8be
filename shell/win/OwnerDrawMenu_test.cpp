/*
 * Runs OwnerDrawMenu on real GTK menus and checks that converting and restoring leave no trace.
 * Most tests go the same way: build a menu, take a snapshot of its items with Looks, convert,
 * inspect, restore, and compare with the first snapshot. The menu theme is shared by the tests and
 * sets the item height, so the fixture installs one with known numbers and puts the former one
 * back. Where a converter outlives its menu's Destroy, the test calls RestoreItems first, so that
 * the items are put back while the menu still exists.
 */
#include "shell/win/OwnerDrawMenu.h"

#include "platform/testing/WebTesting.h"
#include "shell/win/MenuTheme.h"
#include "shell/win/OwnerDrawMenuPainting.h"
#include "shell/win/testing/MenuTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What conversion changes on an item, read back from the toolkit.
struct ItemLook {
    // The item's cell in the menu's grid. Right and bottom are exclusive: the fourth item of a
    // single column reads 0, 1, 3, 4. An item the toolkit places by itself reads -1.
    int left = 0, right = 0, top = 0, bottom = 0;
    // The size request, not the size on the screen; -1 means that none is set and the toolkit
    // measures the item itself.
    int width = 0, height = 0;
    // Kept apart from `drawn`, since an item can carry the style class without having been
    // converted, as "Sized" does in the first test.
    bool styled = false;
    bool drawn = false;
    bool operator==(const ItemLook&) const = default;
};

// The item must be a child of this very menu: the attach values are child properties that the
// container keeps for it.
ItemLook Look(GtkMenu* menu, GtkWidget* item) {
    ItemLook look;
    gtk_container_child_get(GTK_CONTAINER(menu), item, "left-attach", &look.left, "right-attach", &look.right,
                            "top-attach", &look.top, "bottom-attach", &look.bottom, nullptr);
    gtk_widget_get_size_request(item, &look.width, &look.height);
    look.styled = gtk_style_context_has_class(gtk_widget_get_style_context(item), kOwnerDrawItemStyleClass);
    look.drawn = OwnerDrawMenu::IsOwnerDrawn(item);
    return look;
}

std::vector<ItemLook> Looks(GtkMenu* menu) {
    std::vector<ItemLook> looks;
    for (GtkWidget* item : GetMenuItems(menu)) {
        looks.push_back(Look(menu, item));
    }
    return looks;
}

// The menu takes over the new item's floating reference, so the returned pointer is borrowed and
// holds only while the item stays in a menu or someone else has a reference.
GtkWidget* Append(GtkMenu* menu, GtkWidget* item) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
    return item;
}

// Sinking the floating reference makes the caller an owner, and Destroy gives that reference up.
// Submenus are made without it, because the item they hang from owns them and takes them along.
GtkMenu* NewMenu() {
    return GTK_MENU(g_object_ref_sink(gtk_menu_new()));
}

void Destroy(GtkMenu* menu) {
    gtk_widget_destroy(GTK_WIDGET(menu));
    g_object_unref(menu);
}

// In application pixels, of the first monitor. The column test derives its item height from this,
// so that the number of rows hardly depends on the screen it runs on.
int MonitorHeight() {
    GdkDisplay* display = gdk_display_get_default();
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, 0), &geometry);
    return geometry.height;
}

class OwnerDrawMenuTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        saved = GetMenuTheme();
        MenuTheme theme = shelltest::TestMenuTheme();
        // The first test expects this very height on a plain item.
        theme.itemHeight = 24;
        SetMenuTheme(theme);
    }
    void TearDown() override {
        SetMenuTheme(saved);
        GtkFixture::TearDown();
    }
    MenuTheme saved;
};

TEST_F(OwnerDrawMenuTest, ConvertsEveryItemAndPutsEachBackAsItWas) {
    GtkMenu* menu = NewMenu();
    Append(menu, gtk_menu_item_new_with_mnemonic("_Open"));
    GtkWidget* check = Append(menu, gtk_check_menu_item_new_with_label("Checked"));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(check), TRUE);
    Append(menu, gtk_separator_menu_item_new());
    GtkWidget* sized = Append(menu, gtk_menu_item_new_with_label("Sized"));
    // A width with no height: restoring has to bring back exactly 300 and -1, which simply
    // clearing the request would not do.
    gtk_widget_set_size_request(sized, 300, -1);
    // The class is there before the conversion, so restoring must leave it on this item while
    // taking it off the others.
    gtk_style_context_add_class(gtk_widget_get_style_context(sized), kOwnerDrawItemStyleClass);
    GtkWidget* folder = Append(menu, gtk_menu_item_new_with_label("Folder"));
    GtkMenu* submenu = GTK_MENU(gtk_menu_new());
    Append(submenu, gtk_menu_item_new_with_label("Inner"));
    Append(submenu, gtk_menu_item_new_with_label("Inner 2"));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(folder), GTK_WIDGET(submenu));

    const std::vector<ItemLook> before = Looks(menu);
    const std::vector<ItemLook> submenuBefore = Looks(submenu);
    ASSERT_EQ(before.size(), 5u);
    EXPECT_EQ(before[0].left, -1); // laid out by the toolkit, no grid of its own
    EXPECT_TRUE(gtk_menu_get_reserve_toggle_size(menu));

    {
        // The block ends the converter's life before the menu's, so that the last comparison sees
        // what the destructor did.
        OwnerDrawMenu drawn(menu);
        ASSERT_TRUE(drawn.SwitchToOwnerDraw(true));
        EXPECT_FALSE(drawn.SwitchToOwnerDraw(true)) << "converted already";
        const std::vector<ItemLook> during = Looks(menu);
        const std::vector<GtkWidget*> items = GetMenuItems(menu);
        for (int i = 0; i < 5; ++i) {
            const ItemLook& look = during[static_cast<std::size_t>(i)];
            EXPECT_TRUE(look.drawn && look.styled) << i;
            // One column with item i in row i: the separator, item 2, reads 0, 1, 2, 3.
            EXPECT_EQ((std::vector<int>{look.left, look.right, look.top, look.bottom}),
                      (std::vector<int>{0, 1, i, i + 1}))
                << i;
            const MenuItemSize size =
                MeasureMenuItemWidget(items[static_cast<std::size_t>(i)], false, GetMenuTheme());
            // A measured size of 0 cannot be told from the request alone: it shows as -1, the same
            // as no request. The column test asks for the preferred height for that reason.
            EXPECT_EQ(look.width, size.width > 0 ? size.width : -1) << i;
            EXPECT_EQ(look.height, size.height > 0 ? size.height : -1) << i;
        }
        EXPECT_EQ(during[2].height, 21) << "separator";
        EXPECT_EQ(during[0].height, 24);
        // The toolkit's own space for check marks is off while the program draws, and has to come
        // back with the items.
        EXPECT_FALSE(gtk_menu_get_reserve_toggle_size(menu));
        for (const ItemLook& look : Looks(submenu)) {
            EXPECT_TRUE(look.drawn);
        }

        ASSERT_TRUE(drawn.RestoreItems(true));
        EXPECT_EQ(Looks(menu), before);
        EXPECT_EQ(Looks(submenu), submenuBefore);
        EXPECT_TRUE(gtk_menu_get_reserve_toggle_size(menu));
        EXPECT_FALSE(drawn.RestoreItems(true)) << "nothing left to restore";

        // Converted again and left so: the destructor puts it back.
        ASSERT_TRUE(drawn.SwitchToOwnerDraw(false));
        EXPECT_FALSE(Looks(submenu)[0].drawn) << "not recursive";
    }
    EXPECT_EQ(Looks(menu), before);
    Destroy(menu);
}

// The items in front of the failing one are the interesting part: the conversion has to undo them,
// while the drawn item keeps what the first menu gave it.
TEST_F(OwnerDrawMenuTest, AnItemDrawnAlreadyFailsTheConversionAndPutsBackTheItemsBeforeIt) {
    // An item drawn for one menu, then moved into another at position 3.
    GtkMenu* first = NewMenu();
    GtkWidget* moved = Append(first, gtk_menu_item_new_with_label("Moved"));
    // On the heap, so that it can be ended while its menu still exists, further down.
    auto firstDrawn = std::make_unique<OwnerDrawMenu>(first);
    ASSERT_TRUE(firstDrawn->SwitchToOwnerDraw(false));
    // Removing the item drops the first menu's reference. This one keeps it alive until the second
    // menu has its own.
    g_object_ref(moved);
    gtk_container_remove(GTK_CONTAINER(first), moved);

    GtkMenu* second = NewMenu();
    for (const char* label : {"Zero", "One", "Two"}) {
        Append(second, gtk_menu_item_new_with_label(label));
    }
    Append(second, moved);
    g_object_unref(moved);
    Append(second, gtk_menu_item_new_with_label("Four"));
    std::vector<ItemLook> before = Looks(second);
    // As the first menu's restoring will leave it.
    before[3].drawn = before[3].styled = false;
    before[3].width = before[3].height = -1;

    OwnerDrawMenu secondDrawn(second);
    EXPECT_FALSE(secondDrawn.SwitchToOwnerDraw(true));
    EXPECT_FALSE(secondDrawn.IsConverted());
    const std::vector<ItemLook> after = Looks(second);
    // Index 3 is left out, because that item is still drawn for the first menu at this point.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_TRUE(after[3].drawn) << "still the first menu's";

    // The first menu lost its item: restoring says so, and still gives the
    // item its own look back.
    EXPECT_FALSE(firstDrawn->RestoreItems(false));
    EXPECT_EQ(Looks(second), before);
    firstDrawn.reset();
    Destroy(first);
    Destroy(second);
}

TEST_F(OwnerDrawMenuTest, AFailedSubmenuFailsTheWholeMenu) {
    GtkMenu* menu = NewMenu();
    Append(menu, gtk_menu_item_new_with_label("Before"));
    GtkWidget* folder = Append(menu, gtk_menu_item_new_with_label("Folder"));
    GtkMenu* submenu = GTK_MENU(gtk_menu_new());
    Append(submenu, gtk_menu_item_new_with_label("Inner"));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(folder), GTK_WIDGET(submenu));
    // Converted by an object of its own, so that the recursive conversion below meets items drawn
    // already, one level down.
    OwnerDrawMenu submenuDrawn(submenu);
    ASSERT_TRUE(submenuDrawn.SwitchToOwnerDraw(false));
    const std::vector<ItemLook> before = Looks(menu);

    OwnerDrawMenu drawn(menu);
    EXPECT_FALSE(drawn.SwitchToOwnerDraw(true));
    EXPECT_EQ(Looks(menu), before);
    // The failed attempt must leave nothing behind that blocks the next one. The submenu is still
    // drawn here and only the recursion has been dropped.
    EXPECT_TRUE(drawn.SwitchToOwnerDraw(false)) << "without its submenu the menu is free";
    ASSERT_TRUE(drawn.RestoreItems(false));
    ASSERT_TRUE(submenuDrawn.RestoreItems(false));
    EXPECT_TRUE(drawn.SwitchToOwnerDraw(true));
    EXPECT_TRUE(drawn.RestoreItems(true));
    Destroy(menu);
}

TEST_F(OwnerDrawMenuTest, SplitsAMenuTallerThanTheMonitorIntoColumns) {
    // About 45 rows fit: 100 items make three columns of 34, 33 and 33.
    MenuTheme theme = GetMenuTheme();
    // Whole division: a monitor 1080 high gives items of 24 and 45 rows, one 600 high gives 13 and
    // 46 rows.
    theme.itemHeight = MonitorHeight() / 45;
    ASSERT_GT(theme.itemHeight, 0);
    SetMenuTheme(theme);
    const int rows = MonitorHeight() / theme.itemHeight;
    // The bounds for exactly three columns: 33 rows hold only 99 items in three, and 50 rows hold
    // all 100 in two.
    ASSERT_GE(rows, 34);
    ASSERT_LT(rows, 50);

    GtkMenu* menu = NewMenu();
    for (int i = 0; i < 100; ++i) {
        Append(menu, gtk_menu_item_new_with_label(("Item " + std::to_string(i)).c_str()));
    }
    OwnerDrawMenu drawn(menu);
    ASSERT_TRUE(drawn.SwitchToOwnerDraw(false));
    const std::vector<ItemLook> looks = Looks(menu);
    std::vector<int> starts;
    // A column starts where an item's left edge differs from its predecessor's; the second start
    // is 34 + 33 = 67.
    for (std::size_t i = 1; i < looks.size(); ++i) {
        if (looks[i].left != looks[i - 1].left) {
            starts.push_back(static_cast<int>(i));
        }
    }
    EXPECT_EQ(starts, (std::vector<int>{34, 67}));
    EXPECT_EQ(looks[99].left, 2);
    // The last column starts at item 67, so item 99 is in row 99 - 67 = 32.
    EXPECT_EQ(looks[99].top, 32);
    ASSERT_TRUE(drawn.RestoreItems(false));
    Destroy(menu);

    // Two groups of 30 with a separator: it stays, hidden and 0 high, at the
    // foot of the first column.
    GtkMenu* groups = NewMenu();
    // Items 0 to 29, the separator at 30, items 31 to 60: 61 entries are more than the fewer than
    // 50 rows that fit, so a second column is needed.
    for (int i = 0; i < 61; ++i) {
        Append(groups, i == 30 ? gtk_separator_menu_item_new()
                               : gtk_menu_item_new_with_label(("Item " + std::to_string(i)).c_str()));
    }
    OwnerDrawMenu split(groups);
    ASSERT_TRUE(split.SwitchToOwnerDraw(false));
    const std::vector<ItemLook> splitLooks = Looks(groups);
    EXPECT_EQ(splitLooks[30].left, 0);
    // The request reads -1 for a height of 0, which by itself would let the toolkit measure the
    // separator. Hence the question for its preferred height below.
    EXPECT_EQ(splitLooks[30].height, -1);
    EXPECT_EQ(splitLooks[31].left, 1);
    EXPECT_EQ(splitLooks[31].top, 0);
    int minimum = -1;
    gtk_widget_get_preferred_height(GetMenuItems(groups)[30], &minimum, nullptr);
    EXPECT_EQ(minimum, 0) << "the toolkit adds no height of its own";
    ASSERT_TRUE(split.RestoreItems(false));
    Destroy(groups);

    // An item height of 0: one column whatever the length.
    theme.itemHeight = 0;
    // Changing the local copy has no effect until it is set.
    SetMenuTheme(theme);
    GtkMenu* tall = NewMenu();
    for (int i = 0; i < 200; ++i) {
        Append(tall, gtk_menu_item_new_with_label("Item"));
    }
    OwnerDrawMenu single(tall);
    ASSERT_TRUE(single.SwitchToOwnerDraw(false));
    // Item 199 in column 0 and row 199: no break anywhere.
    EXPECT_EQ(Looks(tall).back().left, 0);
    EXPECT_EQ(Looks(tall).back().top, 199);
    ASSERT_TRUE(single.RestoreItems(false));
    Destroy(tall);
}

TEST_F(OwnerDrawMenuTest, KeepsTheMenusOwnColumns) {
    // A menu laid out in two columns of its own (as a column break in a menu
    // file gives) keeps them while drawn and gets its grid back after.
    GtkMenu* menu = NewMenu();
    const char* labels[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
        GtkWidget* item = gtk_menu_item_new_with_label(labels[i]);
        const int column = i < 3 ? 0 : 1;
        const int row = i < 3 ? i : i - 3;
        // Attached rather than appended, as appended items have no grid values of their own to
        // keep. A, B and C take rows 0 to 2 of the first column, D and E rows 0 and 1 of the
        // second.
        gtk_menu_attach(menu, item, column, column + 1, row, row + 1);
        gtk_widget_show(item);
    }
    const std::vector<ItemLook> before = Looks(menu);
    OwnerDrawMenu drawn(menu);
    ASSERT_TRUE(drawn.SwitchToOwnerDraw(false));
    const std::vector<ItemLook> during = Looks(menu);
    // Five items of 24 are 120 high and need no second column, so the break before D can come only
    // from the menu's own layout.
    EXPECT_EQ(during[2].left, 0);
    EXPECT_EQ(during[3].left, 1);
    EXPECT_EQ(during[3].top, 0);
    ASSERT_TRUE(drawn.RestoreItems(false));
    EXPECT_EQ(Looks(menu), before);
    Destroy(menu);
}

// The menu's labels, "-" for a separator, "~" after a grayed entry.
std::string Describe(GtkMenu* menu) {
    std::string text;
    for (GtkWidget* item : GetMenuItems(menu)) {
        text += text.empty() ? "" : ",";
        if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
            text += "-";
            continue;
        }
        text += gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        text += gtk_widget_get_sensitive(item) ? "" : "~";
    }
    return text;
}

TEST_F(OwnerDrawMenuTest, BrowserMenusLoseTheEntriesTheProgramDoesNotOfferFirst) {
    // Of the 14 Japanese entries five are left. Whole groups vanish, and with them the separators
    // that would stand side by side or last. The English menu keeps all five of its entries.
    struct Case {
        const char* what;
        std::vector<std::string> entries; // "~" at the end: grayed
        std::string after;
    } cases[] = {
        {"a link menu, cut and paste grayed",
         {"開く(_O)", "新しいタブで開く", "新しいウィンドウで開く", "-", "対象をファイルに保存", "対象を印刷",
          "-", "切り取り~", "コピー", "ショートカットのコピー", "貼り付け~", "-", "要素の検査",
          "お気に入りに追加"},
         "開く(_O),新しいタブで開く,-,コピー,ショートカットのコピー"},
        {"the same menu in English",
         {"Open", "Open in new tab", "Open in new window", "-", "Copy"},
         "Open,Open in new tab,Open in new window,-,Copy"},
    };
    for (const Case& c : cases) {
        GtkMenu* menu = NewMenu();
        // A copy, because the mark is cut off below. It is a single byte, so cutting it leaves the
        // UTF-8 label before it whole.
        for (std::string entry : c.entries) {
            if (entry == "-") {
                Append(menu, gtk_separator_menu_item_new());
                continue;
            }
            const bool grayed = entry.back() == '~';
            if (grayed) {
                entry.pop_back();
            }
            GtkWidget* item = Append(menu, gtk_menu_item_new_with_mnemonic(entry.c_str()));
            gtk_widget_set_sensitive(item, !grayed);
        }
        OwnerDrawMenu drawn(menu);
        ASSERT_TRUE(drawn.SwitchToOwnerDraw(true)) << c.what;
        EXPECT_EQ(Describe(menu), c.after) << c.what;
        for (GtkWidget* item : GetMenuItems(menu)) {
            EXPECT_TRUE(OwnerDrawMenu::IsOwnerDrawn(item)) << c.what;
        }
        // The moved item above made restoring report a failure. Entries taken out by the
        // conversion itself must not count as lost.
        EXPECT_TRUE(drawn.RestoreItems(true)) << c.what;
        Destroy(menu);
    }
}

} // namespace
