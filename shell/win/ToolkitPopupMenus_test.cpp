// Popups that GTK opens itself, from inside the toolkit where the import
// hooks do not reach: an entry's context menu and a file chooser's. Both
// are drawn in the program's menu theme while it asks for custom menus, as
// the screen shows them, and keep the toolkit's look when it does not.

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/HookForMenuToOwnerDrawMenu.h"
#include "shell/win/OwnerDrawMenu.h"
#include "shell/win/OwnerDrawMenuPainting.h"
#include "shell/win/testing/MenuTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using platform::testing::Rgb;

// The first widget below `widget` (itself included, internal children too)
// that `wanted` answers true for.
GtkWidget* FindDescendant(GtkWidget* widget, const std::function<bool(GtkWidget*)>& wanted) {
    if (wanted(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    std::vector<GtkWidget*> children;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer list) {
            static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
        },
        &children);
    for (GtkWidget* child : children)
        if (GtkWidget* found = FindDescendant(child, wanted))
            return found;
    return nullptr;
}

GtkWidget* FindDescendant(GtkWidget* widget, GType type) {
    return FindDescendant(widget,
                          [type](GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type) != FALSE; });
}

// A window in the screen's top-left corner, far from the parked pointer in
// the middle, so that nothing under it is hovered.
class ToolkitPopupMenusTest : public platform::testing::GtkFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(shelltest::ProgramMenus::Install()); }

    void SetUp() override {
        GtkFixture::SetUp();
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(window), 0, 0);
    }
    void TearDown() override {
        gtk_widget_destroy(window);
        RunUntilIdle();
        GtkFixture::TearDown();
    }

    void ShowWindow() {
        gtk_widget_show_all(window);
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
    }

    // Waits until the screen shows `colour` at (x, y) of `widget`.
    bool ShowsColour(GtkWidget* widget, int x, int y, const Rgb& colour, Rgb& seen) {
        return RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(widget, x, y, seen) &&
                       platform::testing::Near(seen, colour);
            },
            30s);
    }

    // Asks the entry for its context menu as the menu key does; GTK pops it
    // up once it has asked the clipboard what it holds.
    GtkMenu* OpenEntryMenu(GtkWidget* entry) {
        gtk_widget_grab_focus(entry);
        gboolean shown = FALSE;
        g_signal_emit_by_name(entry, "popup-menu", &shown);
        GtkMenu* menu = nullptr;
        EXPECT_TRUE(RunUntil([&] { return (menu = shelltest::ShownPopupMenu()) != nullptr; }, 30s));
        return menu;
    }

    shelltest::ProgramMenus menus;
    platform::testing::ParkedPointer parked;
    GtkWidget* window = nullptr;
};

TEST_F(ToolkitPopupMenusTest, AnEntrysOwnContextMenuIsDrawnByTheProgram) {
    menus.UseCustomMenus(true);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), "Summer walks");
    gtk_container_add(GTK_CONTAINER(window), entry);
    ShowWindow();
    platform::testing::ScreenLock screen;
    GtkMenu* menu = OpenEntryMenu(entry);
    ASSERT_NE(menu, nullptr);
    const auto items = shelltest::VisibleMenuItems(menu);
    ASSERT_GE(items.size(), 3u); // cut, copy, paste, delete, select all...
    for (GtkWidget* item : items)
        EXPECT_TRUE(OwnerDrawMenu::IsOwnerDrawn(item));
    EXPECT_EQ(HookForMenuToOwnerDrawMenu::Get().GetTopMenu(window), menu);

    // The last item is not the selected first one: above its text the
    // theme's background shows.
    GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(menu));
    GtkAllocation allocation{};
    gtk_widget_get_allocation(items.back(), &allocation);
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(items.back(), popup, allocation.width / 2, 2, &x, &y));
    Rgb seen;
    EXPECT_TRUE(ShowsColour(popup, x, y, shelltest::ProgramMenus::BackgroundRgb(), seen))
        << "seen " << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
    (void)platform::testing::SaveWindowScreenshot(GTK_WINDOW(popup), GLIMMERBOX_SCREENSHOT_DIR
                                                  "/entry-context-menu.png"); // for people to look at

    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    RunUntilIdle();
    EXPECT_EQ(HookForMenuToOwnerDrawMenu::Get().OwnerMenuCount(window), 0u);
    EXPECT_FALSE(HookForMenuToOwnerDrawMenu::Get().HasThreadPopups());
    for (GtkWidget* item : items)
        EXPECT_FALSE(OwnerDrawMenu::IsOwnerDrawn(item)) << "put back when it closed";
}

TEST_F(ToolkitPopupMenusTest, WithCustomMenusOffTheEntrysMenuKeepsTheToolkitsLook) {
    menus.UseCustomMenus(false);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    ShowWindow();
    GtkMenu* menu = OpenEntryMenu(entry);
    ASSERT_NE(menu, nullptr);
    for (GtkWidget* item : shelltest::VisibleMenuItems(menu))
        EXPECT_FALSE(OwnerDrawMenu::IsOwnerDrawn(item));
    EXPECT_EQ(HookForMenuToOwnerDrawMenu::Get().OwnerMenuCount(window), 0u);
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    RunUntilIdle();
}

TEST_F(ToolkitPopupMenusTest, AFileChoosersContextMenuTakesTheMenuThemeWhileShown) {
    qxtesting::TemporaryFolder folder;
    std::ofstream(folder.Path() / "photo.jpg") << "not really";
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    GtkWidget* chooser = gtk_file_chooser_widget_new(GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_container_add(GTK_CONTAINER(window), chooser);
    ASSERT_TRUE(gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.String().c_str()));
    ShowWindow();
    GtkWidget* list = FindDescendant(chooser, GTK_TYPE_TREE_VIEW);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list));
        return model && gtk_tree_model_iter_n_children(model, nullptr) > 0;
    }));

    // The file chooser offers its menu for the selected file.
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(list), first, nullptr, FALSE);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), first);
    gtk_tree_path_free(first);
    gtk_widget_grab_focus(list);

    for (const bool custom : {true, false}) {
        menus.UseCustomMenus(custom);
        platform::testing::ScreenLock screen;
        gboolean shown = FALSE;
        g_signal_emit_by_name(list, "popup-menu", &shown);
        GtkWidget* popover = nullptr;
        ASSERT_TRUE(RunUntil(
            [&] {
                // The chooser holds popovers of its own that are not shown.
                popover = FindDescendant(
                    window, [](GtkWidget* w) { return GTK_IS_POPOVER(w) && gtk_widget_get_mapped(w); });
                return popover && gtk_widget_get_mapped(popover);
            },
            30s))
            << (custom ? "custom" : "toolkit");
        GtkStyleContext* style = gtk_widget_get_style_context(popover);
        EXPECT_EQ(gtk_style_context_has_class(style, kOwnerDrawPopoverStyleClass) != FALSE, custom);
        if (custom) {
            // The popover's own background between its buttons' frame and
            // its edge, and a button's, in the theme's colour.
            GtkWidget* button = FindDescendant(
                popover, [](GtkWidget* w) { return GTK_IS_MODEL_BUTTON(w) && gtk_widget_get_mapped(w); });
            ASSERT_NE(button, nullptr);
            GtkAllocation allocation{};
            gtk_widget_get_allocation(button, &allocation);
            Rgb seen;
            EXPECT_TRUE(ShowsColour(button, 2, allocation.height / 2 > 2 ? 2 : 0,
                                    shelltest::ProgramMenus::BackgroundRgb(), seen))
                << "seen " << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
            (void)platform::testing::SaveWindowScreenshot(GTK_WINDOW(window), GLIMMERBOX_SCREENSHOT_DIR
                                                          "/file-chooser-context-menu.png"); // for people
        }
        gtk_popover_popdown(GTK_POPOVER(popover));
        gtk_widget_hide(popover);
        ASSERT_TRUE(RunUntil([&] { return !gtk_widget_get_visible(popover); }));
        EXPECT_FALSE(gtk_style_context_has_class(style, kOwnerDrawPopoverStyleClass))
            << "dropped when hidden";
    }
}

} // namespace
