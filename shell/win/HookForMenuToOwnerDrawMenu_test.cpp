#include "shell/win/HookForMenuToOwnerDrawMenu.h"

#include "platform/WebContextMenuFilter.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/MenuTheme.h"
#include "shell/win/OwnerDrawMenu.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using PopupAtWidgetFunction = void (*)(GtkMenu*, GtkWidget*, GdkGravity, GdkGravity, const GdkEvent*);

// A shown window with a button, and menus attached to the window that pop
// up through GTK's popup functions called from this object (whose imports
// of them the hooks redirect).
class PopupHookTest : public platform::testing::GtkFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InstallTrackPopupMenuHooks()); }

    void SetUp() override {
        GtkFixture::SetUp();
        SetCustomMenus(true);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        button = gtk_button_new_with_label("Menu");
        gtk_container_add(GTK_CONTAINER(window), button);
        gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
        gtk_widget_show_all(window);
        RunUntil([&] { return gtk_widget_get_mapped(button); });
    }
    void TearDown() override {
        for (GtkMenu* menu : menus)
            gtk_menu_popdown(menu);
        RunUntilIdle();
        for (GtkMenu* menu : menus) {
            gtk_widget_destroy(GTK_WIDGET(menu));
            g_object_unref(menu);
        }
        gtk_widget_destroy(window);
        RunUntilIdle();
        SetCustomMenus(false);
        GtkFixture::TearDown();
    }

    static void SetCustomMenus(bool on) {
        MenuTheme theme = GetMenuTheme();
        theme.custom = on;
        SetMenuTheme(theme);
    }

    // A menu of `labels` attached to the window, or without `attach` a
    // menu to hang below an item.
    GtkMenu* MakeMenu(const std::vector<const char*>& labels, bool attach = true) {
        GtkMenu* menu = GTK_MENU(gtk_menu_new());
        g_object_ref(menu); // held to the end, also when an item destroys its submenu
        for (const char* label : labels)
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label(label));
        if (attach)
            gtk_menu_attach_to_widget(menu, window, nullptr);
        gtk_widget_show_all(GTK_WIDGET(menu));
        gtk_widget_hide(GTK_WIDGET(menu));
        menus.push_back(menu);
        return menu;
    }

    static std::vector<GtkWidget*> Items(GtkMenu* menu) {
        std::vector<GtkWidget*> items;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* node = children; node; node = node->next)
            items.push_back(GTK_WIDGET(node->data));
        g_list_free(children);
        return items;
    }

    // Whether every item of `menu` is drawn by the program (true) or none
    // is (false); fails the test when they differ.
    static bool Drawn(GtkMenu* menu) {
        const auto items = Items(menu);
        const auto drawn = std::count_if(items.begin(), items.end(), &OwnerDrawMenu::IsOwnerDrawn);
        EXPECT_TRUE(drawn == 0 || drawn == static_cast<long>(items.size()));
        return drawn > 0;
    }

    void PopupAtWidget(GtkMenu* menu) {
        gtk_menu_popup_at_widget(menu, button, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }
    void Close(GtkMenu* menu) {
        gtk_menu_popdown(menu);
        RunUntilIdle();
    }

    HookForMenuToOwnerDrawMenu& hook = HookForMenuToOwnerDrawMenu::Get();
    // A shown menu grabs the pointer: a real click of another test would
    // close it.
    platform::testing::ParkedPointer parked;
    GtkWidget* window = nullptr;
    GtkWidget* button = nullptr;
    std::vector<GtkMenu*> menus;
};

TEST_F(PopupHookTest, APopupIsDrawnByTheProgramWhileOpenAndPutBackWhenItCloses) {
    GtkMenu* submenu = MakeMenu({"c", "d"}, false);
    GtkMenu* menu = MakeMenu({"a", "b"});
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(Items(menu).front()), GTK_WIDGET(submenu));
    // Also through an address looked up at run time.
    const auto lookedUpPopup =
        reinterpret_cast<PopupAtWidgetFunction>(dlsym(RTLD_DEFAULT, "gtk_menu_popup_at_widget"));
    ASSERT_NE(lookedUpPopup, nullptr);
    for (const bool lookedUp : {false, true}) {
        SCOPED_TRACE(lookedUp ? "looked-up address" : "import");
        if (lookedUp)
            lookedUpPopup(menu, button, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
        else
            PopupAtWidget(menu);
        ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menu)));
        EXPECT_TRUE(Drawn(menu));
        EXPECT_TRUE(Drawn(submenu));
        EXPECT_NE(hook.FindOwnerDrawMenu(menu), nullptr);
        EXPECT_EQ(hook.GetTopMenu(window), menu);

        // A submenu that opens and closes leaves its menu converted.
        PopupAtWidget(submenu);
        Close(submenu);
        EXPECT_TRUE(Drawn(menu));
        EXPECT_TRUE(Drawn(submenu));

        Close(menu);
        EXPECT_FALSE(Drawn(menu));
        EXPECT_FALSE(Drawn(submenu));
        EXPECT_EQ(hook.FindOwnerDrawMenu(menu), nullptr);
        EXPECT_EQ(hook.OwnerMenuCount(window), 0u);
        EXPECT_FALSE(hook.HasThreadPopups());
    }
}

TEST_F(PopupHookTest, CustomMenusOffLeaveEveryPopupToGtk) {
    SetCustomMenus(false);
    GtkMenu* menu = MakeMenu({"a", "b"});
    PopupAtWidget(menu);
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menu)));
    EXPECT_FALSE(Drawn(menu));
    EXPECT_EQ(hook.OwnerMenuCount(window), 0u);
    EXPECT_FALSE(hook.HasThreadPopups());
    EXPECT_FALSE(platform::IsWebContextMenuFilterOn());
    SetCustomMenus(true);
    EXPECT_TRUE(platform::IsWebContextMenuFilterOn());
}

TEST_F(PopupHookTest, NestedMenusOfOneOwnerStackUpAndAllGoBackWhenTheLastCloses) {
    GtkMenu* first = MakeMenu({"a"});
    GtkMenu* second = MakeMenu({"b"});
    PopupAtWidget(first);
    PopupAtWidget(second);
    EXPECT_EQ(hook.OwnerMenuCount(window), 2u);
    EXPECT_EQ(hook.GetTopMenu(window), second);
    EXPECT_TRUE(Drawn(second));

    Close(second);
    Close(first);
    EXPECT_EQ(hook.OwnerMenuCount(window), 0u);
    EXPECT_FALSE(Drawn(first));
    EXPECT_FALSE(Drawn(second));
    EXPECT_FALSE(hook.HasThreadPopups());
}

TEST_F(PopupHookTest, AModalMenuStaysConvertedUntilItsScopeEnds) {
    GtkMenu* menu = MakeMenu({"a", "b"});
    {
        ModalPopupMenu modal(menu);
        PopupAtWidget(menu);
        EXPECT_TRUE(Drawn(menu));
        EXPECT_EQ(hook.OwnerMenuCount(window), 1u);
        EXPECT_FALSE(hook.HasThreadPopups());
        // The nested loop would run here until the menu closes.
        Close(menu);
        EXPECT_TRUE(Drawn(menu));
    }
    EXPECT_FALSE(Drawn(menu));
    EXPECT_EQ(hook.OwnerMenuCount(window), 0u);
    EXPECT_FALSE(ModalPopupMenu::IsModal(menu));
}

TEST_F(PopupHookTest, AMenuThatCannotBeConvertedIsShownAsGtkDrawsIt) {
    GtkMenu* menu = MakeMenu({"a", "b"});
    // Somebody else draws its items already.
    OwnerDrawMenu other(menu);
    ASSERT_TRUE(other.SwitchToOwnerDraw(false));
    PopupAtWidget(menu);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menu)));
    EXPECT_EQ(hook.FindOwnerDrawMenu(menu), nullptr);
    EXPECT_EQ(hook.OwnerMenuCount(window), 0u);
    EXPECT_FALSE(hook.HasThreadPopups());
    Close(menu);
    EXPECT_TRUE(Drawn(menu)); // still the other's
    EXPECT_TRUE(other.RestoreItems(false));
}

} // namespace
