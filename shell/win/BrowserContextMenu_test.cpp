/*
 * Right-clicks a link in a live web view and checks the menu WebKit pops up, once with the
 * program's custom menus on and once with them off. The fixture records the menu's actions from
 * the context-menu signal, while the tests look at the GTK menu on the screen. Page loading, the
 * menu and its drawing all arrive through the main loop, so each step waits by running the loop
 * until its condition holds.
 */
#include "framework/core/testing/TemporaryFolder.h"
#include "platform/WebContextMenuFilter.h"
#include "platform/WebView.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/HookForMenuToOwnerDrawMenu.h"
#include "shell/win/OwnerDrawMenu.h"
#include "shell/win/testing/MenuTesting.h"
#include "shell/win/testing/ScreenClicks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A page whose whole view is one link, in a shown window, right-clicked
// through the X server: WebKit makes its link menu and pops it up itself.
class BrowserContextMenuTest : public platform::testing::GtkFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(shelltest::ProgramMenus::Install()); }

    void SetUp() override {
        GtkFixture::SetUp();
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        view = std::make_unique<platform::WebView>();
        // The inspector's entry is offered too, and must go.
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view->Native()), TRUE);
        gtk_container_add(GTK_CONTAINER(window), view->Widget());
        // The handler writes to `offered` through a plain pointer. That stays valid because
        // TearDown lets the view go before the fixture's members are destroyed.
        g_signal_connect(view->Native(), "context-menu", G_CALLBACK(&RecordMenu), &offered);
        view->SetDocumentComplete([this](const std::string&) { ++documents; });
        gtk_widget_show_all(window);
        const std::string page = platform::testing::WriteTextFile(
            folder.Path(), "index.html",
            "<!DOCTYPE html><html><body style=\"margin:0\"><a href=\"next.html\" style=\"display:block;"
            "position:fixed;inset:0;background:#fff\">link</a></body></html>");
        view->LoadUri(platform::testing::FileUri(page));
        // The click needs the link to be there, so the setup ends only after the page has reported
        // itself complete.
        ASSERT_TRUE(RunUntil([&] { return documents > 0; }, 60s));
    }
    void TearDown() override {
        view.reset();
        gtk_widget_destroy(window);
        RunUntilIdle();
        GtkFixture::TearDown();
    }

    // What the context menu holds after the program's filter (which is
    // connected before this).
    static gboolean RecordMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                               gpointer data) {
        auto* actions = static_cast<std::vector<WebKitContextMenuAction>*>(data);
        // Each menu replaces the record of the one before, so the tests compare the latest menu
        // only.
        actions->clear();
        for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next)
            actions->push_back(
                webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(node->data)));
        // FALSE lets WebKit go on and show the menu; TRUE would suppress it and the tests would
        // wait in vain.
        return FALSE;
    }

    shelltest::ProgramMenus menus;
    platform::testing::ParkedPointer parked; // before the window shows, after it goes
    qxtesting::TemporaryFolder folder;
    GtkWidget* window = nullptr;
    std::unique_ptr<platform::WebView> view;
    std::vector<WebKitContextMenuAction> offered;
    int documents = 0;
};

TEST_F(BrowserContextMenuTest, TheLinkMenuShowsTheOfferedEntriesOnlyDrawnByTheProgram) {
    // The setting is made before the click because the menu is built in answer to it.
    menus.UseCustomMenus(true);
    platform::testing::ScreenLock screen;
    GtkMenu* menu = nullptr;
    {
        // Button 3 is the right button, and 200,150 is the middle of the 400x300 window. The inner
        // scope ends `press` before the final checks on what the hook still holds.
        shelltest::ButtonHeldInWindow press(GTK_WINDOW(window), 200, 150, 3);
        ASSERT_TRUE(press.Pressed());
        // The condition also stores the menu it finds, so `menu` is set once the wait succeeds.
        ASSERT_TRUE(RunUntil([&] { return (menu = shelltest::ShownPopupMenu()) != nullptr; }, 60s));
        EXPECT_EQ(offered,
                  (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
                                                        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}));
        const auto items = shelltest::VisibleMenuItems(menu);
        // This one must stop the test on failure, because items[1] is read below.
        ASSERT_EQ(items.size(), 2u);
        for (GtkWidget* item : items)
            EXPECT_TRUE(OwnerDrawMenu::IsOwnerDrawn(item));
        EXPECT_EQ(HookForMenuToOwnerDrawMenu::Get().GetTopMenu(window), menu);

        // The second item is not under the pointer: above its text it shows
        // the theme's background.
        GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(menu));
        GtkAllocation allocation{};
        gtk_widget_get_allocation(items[1], &allocation);
        int x = 0, y = 0;
        // The sample point is halfway across the item and 2 pixels below its top edge, converted
        // to the popup's coordinates because the pixel is read relative to the popup.
        ASSERT_TRUE(gtk_widget_translate_coordinates(items[1], popup, allocation.width / 2, 2, &x, &y));
        const platform::testing::Rgb expected = shelltest::ProgramMenus::BackgroundRgb();
        platform::testing::Rgb seen;
        // The popup can be shown before its items are painted, so the pixel is read again until it
        // comes near the theme's colour; `seen` keeps the last reading for the failure message.
        EXPECT_TRUE(RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(popup, x, y, seen) &&
                       platform::testing::Near(seen, expected);
            },
            30s))
            << "seen " << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
        (void)platform::testing::SaveWindowScreenshot(GTK_WINDOW(popup), GLIMMERBOX_SCREENSHOT_DIR
                                                      "/browser-context-menu.png"); // for people to look at

        // The menu is closed and the loop run until idle first, so that pending clean-up is done
        // before the counts below must be zero.
        gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
        RunUntilIdle();
    }
    EXPECT_EQ(HookForMenuToOwnerDrawMenu::Get().OwnerMenuCount(window), 0u);
    EXPECT_FALSE(HookForMenuToOwnerDrawMenu::Get().HasThreadPopups());
}

TEST_F(BrowserContextMenuTest, WithCustomMenusOffTheMenuKeepsEveryEntryAndGtkDrawsIt) {
    menus.UseCustomMenus(false);
    platform::testing::ScreenLock screen;
    shelltest::ButtonHeldInWindow press(GTK_WINDOW(window), 200, 150, 3);
    ASSERT_TRUE(press.Pressed());
    GtkMenu* menu = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (menu = shelltest::ShownPopupMenu()) != nullptr; }, 60s));
    // Three entries that the filtered menu of the other test lacks. Only their presence is
    // checked, so further entries from WebKit do not matter.
    for (const auto action :
         {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT})
        EXPECT_NE(std::find(offered.begin(), offered.end(), action), offered.end()) << action;
    for (GtkWidget* item : shelltest::VisibleMenuItems(menu))
        EXPECT_FALSE(OwnerDrawMenu::IsOwnerDrawn(item));
    // Read while the menu is still open: with custom menus off, the hook must not have taken it on
    // at all, whereas the other test checks that it was let go after closing.
    EXPECT_EQ(HookForMenuToOwnerDrawMenu::Get().OwnerMenuCount(window), 0u);
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    RunUntilIdle();
}

} // namespace
