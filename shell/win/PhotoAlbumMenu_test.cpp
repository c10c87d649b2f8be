// The album page's menu as a user opens it: the page of a folder account in
// the main frame with the application's bars, the menu button of its
// toolbar clicked with the real pointer, an item of a submenu chosen the
// same way, the menu drawn by the program.
#include "app/accounts/QXPhotoService.h"
#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXPhotoAlbumPreferences.h"
#include "app/pages/QXViewBuilders.h"
#include "app/pages/testing/PageTesting.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "platform/testing/PointerTesting.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/FrameBackgroundDC.h"
#include "shell/win/MenuTheme.h"
#include "shell/win/OwnerDrawMenu.h"
#include "shell/win/QXWinMFCApplicationBarService.h"
#include "shell/win/QXWinMFCMenuService.h"
#include "shell/win/testing/PopupMenuDriver.h"
#include "shell/win/testing/ScreenClicks.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The place of a widget's allocation on the screen.
GdkRectangle ScreenPlace(GtkWidget* widget) {
    // The allocation serves for the size only. The position is the widget's corner within its
    // toplevel plus that window's origin: an offset of 5, 8 in a window at 100, 50 gives 105, 58.
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int x = 0, y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    EXPECT_TRUE(gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y));
    int originX = 0, originY = 0;
    // The toplevel must be realized, or it has no window to ask.
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    return {originX + x, originY + y, allocation.width, allocation.height};
}

// Clicks the middle of a menu item with the real pointer.
bool ClickItem(GtkWidget* item) {
    // An item of an open menu has the menu's popup window as its toplevel, not the frame, so the
    // click is given in that window's coordinates.
    GtkAllocation allocation;
    gtk_widget_get_allocation(item, &allocation);
    int x = 0, y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(item);
    // If the translation fails nothing is clicked, since x and y would still be 0.
    return gtk_widget_translate_coordinates(item, top, allocation.width / 2, allocation.height / 2, &x, &y) &&
           shelltest::ClickInWindow(GTK_WINDOW(top), x, y);
}

// Writes what the screen shows over `window` (menus above it included) to
// <build>/screenshots/<name>.png, for people to look at.
void SaveScreenOver(GtkWindow* window, const std::string& name) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    // Lets the display server finish what was sent to it before the pixels are read.
    gdk_display_sync(gdk_display_get_default());
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    // Read from the root window: menus are windows of their own and would be missing from the
    // frame's pixels.
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(
        gdk_get_default_root_window(), x, y, gdk_window_get_width(native), gdk_window_get_height(native));
    // Ends this function only; the caller goes on without a picture.
    ASSERT_NE(pixels, nullptr);
    const fs::path file = fs::path(GLIMMERBOX_SCREENSHOT_DIR) / (name + ".png");
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(gdk_pixbuf_save(pixels, file.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixels);
}

class PhotoAlbumMenuTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        auto& manager = GetServiceManager();
        // Registered and running before the photo service is started.
        auto threads = std::make_shared<QXThreadService>();
        ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        photos = StartPhotoService();
        ASSERT_EQ(RegisterApplicationActions(), QXResult::Ok);
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionShowMenu>()), QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<QXViewBuilderPhotoAlbum>()),
                  QXResult::Ok);
        menus = std::make_shared<QXWinMFCMenuService>(frame);
        ASSERT_EQ(manager.RegisterService<IQXMenuService>(menus), QXResult::Ok);
        ASSERT_EQ(menus->Initialize(), QXResult::Ok);
        // As when the application has started: popup menus take the
        // program's look (the shipped theme asks for it).
        ASSERT_EQ(menus->OnApplicationStarted(), QXResult::Ok);
        bars = std::make_shared<QXWinMFCApplicationBarService>(frame);
        ASSERT_EQ(bars->Initialize(), QXResult::Ok);
        ASSERT_EQ(bars->OnApplicationStarted(), QXResult::Ok);
    }
    // The bars go while the frame they were built on still exists, so their part comes before the
    // base class's.
    void TearDown() override {
        EXPECT_EQ(bars->Terminate(), QXResult::Ok);
        bars->DestroyBarWindows();
        bars.reset();
        GetFrameBackgroundDC().Release();
        PageFixture::TearDown();
    }

    std::shared_ptr<QXPhotoService> photos;
    std::shared_ptr<QXWinMFCMenuService> menus;
    std::shared_ptr<QXWinMFCApplicationBarService> bars;
};

// The click on the button starts everything. The driver's callback then works on the open menu,
// and the test waits for the setting that the chosen item changes.
TEST_F(PhotoAlbumMenuTest, TheMenuButtonOpensTheMenuBesideItAndAChosenItemRuns) {
    platform::testing::ParkedPointer parked;
    // The items are looked up by their English labels, so the language is fixed before the page
    // and its menu are made.
    qxtesting::ScopedEnvironment language("LC_ALL", "en_US.UTF-8");
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Trip");
    const std::wstring account = pagetest::AddFolderAccount(*photos, root);
    ASSERT_FALSE(account.empty());
    // The page's parameters are the kind of account, its id and the folder below the account's
    // root, here the "Trip" made above.
    ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", JoinActionFields({L"Folder", account, L"Trip"})),
              QXResult::Ok);
    std::shared_ptr<IQXView> view;
    ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
    auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
    ASSERT_TRUE(page && WaitForDocument(*page, L"PhotoAlbum/index.html"));
    std::uint32_t grouping = 0;
    GetPhotoAlbumAutoFilterKind(grouping);
    // The start value matters: the test waits for 2, and if it were 2 already the wait would end
    // without any click.
    ASSERT_EQ(grouping, 1u) << "by day, as shipped";

    // The toolbar's right section: zoom out, zoom in, the menu.
    std::shared_ptr<ApplicationBarChildWnd> child;
    ASSERT_TRUE(bars->Toolbar()->FindChild(2, child));
    auto section = std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child);
    ASSERT_TRUE(section);
    QXRect button;
    // Positions count from 0, so 2 is the third button. Its place is asked for repeatedly, as the
    // toolbar may not have been laid out yet.
    ASSERT_TRUE(
        RunUntil([&] { return section->GetActionToolbar().GetToolbarCtrl().GetItemScreenRect(2, button); }));
    int frameX = 0, frameY = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(frame->Native())), &frameX, &frameY);
    // The middle of the button on the screen. The frame's origin is subtracted for the click: a
    // button from 700 to 724 has its middle at 712, which is 612 in a frame that starts at 100.
    const int clickX = (button.left + button.right) / 2;
    const int clickY = (button.top + button.bottom) / 2;

    // Declared before the driver, whose callback writes to these by reference, so that they
    // outlive it.
    std::string shown;
    GdkRectangle placed{};
    bool chosen = false;
    platform::testing::ScreenLock screen; // the pointer moves, and the menu takes it
    // Set up before the click, so that it is ready when the menu appears.
    shelltest::PopupMenuDriver driver([&](GtkMenu* menu) {
        // Text and place are taken first, before the clicks below change the menu.
        shown = shelltest::DescribePopupMenu(menu);
        placed = ScreenPlace(GTK_WIDGET(menu));
        GtkWidget* folder = shelltest::FindPopupMenuItem(menu, L"&Group by date");
        // Found while its submenu is still closed, which is why the test waits for it to be mapped
        // before clicking it.
        GtkWidget* month = shelltest::FindPopupMenuItem(menu, L"By &month");
        // A failed assertion leaves only this callback. `chosen` then stays false, and the wait
        // for the new grouping fails in its turn.
        ASSERT_TRUE(folder && month);
        ASSERT_TRUE(ClickItem(folder));
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(month) != FALSE; }, std::chrono::seconds(30)))
            << "the submenu opens";
        // The folder's item stays selected while its submenu is open, and
        // the program paints its hover fill.
        EXPECT_TRUE(OwnerDrawMenu::IsOwnerDrawn(folder));
        const std::uint32_t hover = GetMenuTheme().hoverBackgroundColor;
        // The theme packs red, green and blue into one number, and each cast keeps the lowest
        // eight bits: 0x3366CC gives 0x33, 0x66 and 0xCC.
        const platform::testing::Rgb fill{std::uint8_t(hover >> 16), std::uint8_t(hover >> 8),
                                          std::uint8_t(hover)};
        platform::testing::Rgb seen;
        // Painting follows the selection with a delay, so the pixel is read until it matches. It
        // lies 4 from the item's left edge at half its height, and a difference of 2 is allowed.
        EXPECT_TRUE(RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(
                           folder, 4, gtk_widget_get_allocated_height(folder) / 2, seen) &&
                       platform::testing::Near(seen, fill, 2);
            },
            std::chrono::seconds(20)))
            << "saw " << int(seen.red) << "," << int(seen.green) << "," << int(seen.blue);
        // Before the last click, which chooses the item and so ends the menu.
        SaveScreenOver(frame->Native(), "album-menu");
        chosen = ClickItem(month);
    });
    ASSERT_TRUE(shelltest::ClickInWindow(frame->Native(), clickX - frameX, clickY - frameY));
    ASSERT_TRUE(RunUntil(
        [&] {
            // Read afresh on each pass, until the chosen "By month" has turned 1 into 2.
            GetPhotoAlbumAutoFilterKind(grouping);
            return grouping == 2;
        },
        std::chrono::seconds(60)))
        << "the menu shown:\n"
        << shown;
    EXPECT_TRUE(chosen);
    EXPECT_EQ(driver.Acted(), 1);

    // Left of the pointer and above the button, clear of it.
    EXPECT_EQ(placed.x + placed.width, clickX);
    EXPECT_EQ(placed.y + placed.height, button.top);
    // The text dates from before the choice, so the day is still the checked one.
    EXPECT_NE(shown.find("By &day #1001 checked\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("&Larger thumbnails #1012"), std::string::npos) << shown;
    // The anchor must not stay set once the menu is done.
    EXPECT_TRUE(ToolbarButtonAnchorRect.IsEmpty());
}

} // namespace
