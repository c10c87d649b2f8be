#include "shell/win/QXWinMFCMenuService.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/testing/QXMenuTesting.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "platform/ModalDialogs.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/PopupMenuFromTree.h"
#include "shell/win/PopupMenuPlacement.h"
#include "shell/win/testing/PopupMenuDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qxtesting::MenuFile;
using qxtesting::ToggleAction;
using shelltest::DescribePopupMenu;
using shelltest::PopupMenuDriver;

std::shared_ptr<IQXMenuBase> Item(const wchar_t* action, const wchar_t* label) {
    return std::make_shared<QXMenuItem>(action, label);
}

// Services over a resource folder of the test's own, with one toggle action
// "Sort", and the menu service made as the program makes it (without a
// main frame: menus are placed on the screen).
class MenuServiceTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        SetUiThreadToCurrent();
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXTestDirectoryService>(
                      m_folder.String() + "/resources", m_folder.String() + "/user")),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>()),
                  QXResult::Ok);
        auto actions = std::make_shared<QXActionService>();
        ASSERT_EQ(actions->RegisterAction(sort), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXActionService>(actions), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXMenuService>(menus), QXResult::Ok);
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
    }
    void TearDown() override {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        GtkFixture::TearDown();
    }

    void WriteMenu(const std::string& relative, const std::string& body) {
        const auto file = std::filesystem::path(m_folder.String()) / "resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << MenuFile(body);
    }

    qxtesting::TemporaryFolder m_folder{"qxmenus"};
    std::shared_ptr<ToggleAction> sort = std::make_shared<ToggleAction>(L"Sort");
    std::shared_ptr<QXWinMFCMenuService> menus = std::make_shared<QXWinMFCMenuService>();
};

// Items are numbered depth first; check marks, disabled items, submenus,
// separators and columns come from the tree and the actions' answers.
TEST_F(MenuServiceTest, TheTreeBecomesAMenuNumberedDepthFirst) {
    sort->checkedArgument = L"date";
    auto root = std::make_shared<QXMenuFolder>(L"");
    auto folder = std::make_shared<QXMenuFolder>(L"&Folder");
    ASSERT_EQ(root->AddItem(Item(L"Sort(date)", L"&Date")), QXResult::Ok);
    ASSERT_EQ(folder->AddItem(Item(L"Sort(title)", L"Title\tCtrl+T")), QXResult::Ok);
    ASSERT_EQ(folder->AddItem(std::make_shared<QXMenuBreak>()), QXResult::Ok);
    ASSERT_EQ(folder->AddItem(Item(L"Sort(off)", L"Off")), QXResult::Ok);
    ASSERT_EQ(root->AddItem(folder), QXResult::Ok);
    ASSERT_EQ(root->AddItem(std::make_shared<QXMenuSeparator>()), QXResult::Ok);
    ASSERT_EQ(root->AddItem(Item(L"Unknown(x)", L"Nobody's")), QXResult::Ok);
    ASSERT_EQ(root->AddItem(std::make_shared<QXMenuBreak>()), QXResult::Ok);
    ASSERT_EQ(root->AddItem(Item(L"Sort(size)", L"Size")), QXResult::Ok);

    std::vector<std::shared_ptr<IQXMenuItem>> items;
    GtkWidget* menu = g_object_ref_sink(BuildPopupMenu(*root, items));
    EXPECT_EQ(DescribePopupMenu(GTK_MENU(menu)), "[0,0] &Date #1000 checked\n"
                                                 "[0,1] &Folder\n"
                                                 "  [0,0] Title\tCtrl+T #1001\n"
                                                 "  [1,0] Off #1002 disabled\n"
                                                 "[0,2] -\n"
                                                 "[0,3] Nobody's #1003 disabled\n"
                                                 "[1,0] Size #1004\n");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3]->Execute(), QXResult::False) << "the item of no action";
    EXPECT_EQ(items[4]->Execute(), QXResult::Ok);
    EXPECT_EQ(sort->runs, std::vector<std::wstring>{L"size"});
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

TEST(PopupMenuLabels, MnemonicsTakeTheToolkitsForm) {
    struct Case {
        const wchar_t* label;
        const char* shown;
    };
    for (const Case& c : {Case{L"&Date", "_Date"}, Case{L"日付順(&D)", "日付順(_D)"},
                          Case{L"Salt && pepper", "Salt & pepper"}, Case{L"snake_case", "snake__case"},
                          Case{L"&Title\tCtrl+T", "_Title"}, Case{L"", ""}}) {
        EXPECT_EQ(ToMnemonicLabel(c.label), c.shown) << ToUTF8(c.label);
    }
}

// The alignments name the menu's edge at the point; a rectangle to keep
// clear of takes the point's place vertically.
TEST(PopupMenuPlacementTable, AlignmentsAndTheRectangleToKeepClearOf) {
    const QXRect button{100, 680, 140, 716};
    struct Case {
        const char* name;
        QXRect exclusion;
        int horizontal, vertical;
        GdkRectangle rect;
        GdkGravity rectAnchor, menuAnchor;
    };
    const Case cases[] = {
        {"left of and above the point",
         {},
         1,
         1,
         {120, 700, 1, 1},
         GDK_GRAVITY_NORTH_WEST,
         GDK_GRAVITY_SOUTH_EAST},
        {"right of and below", {}, 0, 0, {120, 700, 1, 1}, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST},
        {"centred", {}, 2, 2, {120, 700, 1, 1}, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_CENTER},
        {"other values count as 0",
         {},
         7,
         -1,
         {120, 700, 1, 1},
         GDK_GRAVITY_NORTH_WEST,
         GDK_GRAVITY_NORTH_WEST},
        {"above the button", button, 1, 1, {120, 680, 1, 36}, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_SOUTH_EAST},
        {"below the button", button, 0, 0, {120, 680, 1, 36}, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST},
        {"level with the button", button, 2, 2, {120, 680, 1, 36}, GDK_GRAVITY_WEST, GDK_GRAVITY_CENTER},
    };
    for (const Case& c : cases) {
        PopupMenuPlacement expected;
        expected.rect = c.rect;
        expected.rectAnchor = c.rectAnchor;
        expected.menuAnchor = c.menuAnchor;
        EXPECT_EQ(PlacePopupMenu({120, 700}, c.exclusion, c.horizontal, c.vertical), expected) << c.name;
    }
}

// The menu is modal: the chosen item's action has run, with the text
// between its parentheses, when ShowMenu returns; a cancelled menu runs
// nothing. Every menu reads its file afresh.
TEST_F(MenuServiceTest, ShowMenuWaitsForTheChoiceAndRunsItsAction) {
    // The menu grabs the pointer: real clicks of other tests would land in it.
    platform::testing::ParkedPointer parked;
    WriteMenu("templates/menu.xml",
              R"m(<Root><Item action="Sort(date)" label="Date"/>)m"
              R"m(<Folder name="More"><Item action="Sort(title)" label="Title"/></Folder>)m"
              R"m(<Item action="Sort(size|desc)" label="Size"/></Root>)m");
    std::vector<std::string> shown;
    std::wstring choose = L"Size";
    bool takeOut = false;
    platform::testing::ScreenLock screen; // the menu takes the pointer and keyboard
    PopupMenuDriver driver([&](GtkMenu* menu) {
        shown.push_back(DescribePopupMenu(menu));
        if (GtkWidget* item = takeOut ? shelltest::FindPopupMenuItem(menu, choose) : nullptr) {
            gtk_widget_destroy(item);
            shelltest::CancelPopupMenu(menu);
        } else if (GtkWidget* item = shelltest::FindPopupMenuItem(menu, choose))
            shelltest::ChoosePopupMenuItem(menu, item);
        else
            shelltest::CancelPopupMenu(menu);
    });
    EXPECT_EQ(menus->ShowMenu(L"templates/menu.xml", {200, 300}, {}, 1, 1), QXResult::Ok);
    EXPECT_EQ(sort->runs, std::vector<std::wstring>{L"size|desc"}) << "run before ShowMenu returned";

    WriteMenu("templates/menu.xml", R"m(<Root><Item action="Sort(date)" label="Date, edited"/></Root>)m");
    choose = L"none";
    EXPECT_EQ(menus->ShowMenu(L"templates/menu.xml", {200, 300}, {}, 1, 1), QXResult::Ok);
    EXPECT_EQ(sort->runs.size(), 1u) << "cancelled";

    WriteMenu("templates/empty.xml", "<Root/>");
    EXPECT_EQ(menus->ShowMenu(L"templates/empty.xml", {200, 300}, {}, 1, 1), QXResult::Ok);
    EXPECT_EQ(menus->ShowMenu(L"templates/absent.xml", {200, 300}, {}, 1, 1), QXResult::False);
    EXPECT_EQ(menus->ShowPopupMenu(nullptr, {200, 300}, {}, 1, 1), QXResult::NullArgument);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "[0,0] Date #1000\n[0,1] More\n  [0,0] Title #1001\n[0,2] Size #1002\n",
                         "[0,0] Date, edited #1000\n", ""}))
        << "nothing shown for a missing file";

    // An item taken out while the menu is shown (the context-menu filters
    // may take items out as a menu opens) leaves the menu to close as usual.
    WriteMenu("templates/menu.xml", R"m(<Root><Item action="Sort(date)" label="Date"/>)m"
                                    R"m(<Item action="Sort(title)" label="Title"/></Root>)m");
    choose = L"Date";
    takeOut = true;
    int objectWarnings = 0;
    const guint watch = g_log_set_handler(
        "GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); },
        &objectWarnings);
    EXPECT_EQ(menus->ShowMenu(L"templates/menu.xml", {200, 300}, {}, 1, 1), QXResult::Ok);
    g_log_remove_handler("GLib-GObject", watch);
    EXPECT_EQ(objectWarnings, 0) << "a handler of the taken-out item was left to a freed object";
    EXPECT_EQ(sort->runs.size(), 1u);
    EXPECT_EQ(driver.Acted(), 4);
}

// The program's end closes the menu that is open (EndModalDialogs), and
// ShowMenu returns at once with nothing run, also while the main loop is
// kept busy (a window's redraws and their answers from the X server and the
// web process, on a loaded machine): the menu's loop does not end from an
// idle, which a busy loop holds back, and the end with it. (The end is the
// whole process's: ctest runs each test in a process of its own.)
TEST_F(MenuServiceTest, TheProgramsEndClosesTheMenuAtOnceAlsoWhileTheMainLoopIsBusy) {
    platform::testing::ParkedPointer parked;
    WriteMenu("templates/menu.xml", R"m(<Root><Item action="Sort(date)" label="Date"/></Root>)m");
    platform::testing::ScreenLock screen; // the menu takes the pointer and keyboard
    using Clock = std::chrono::steady_clock;
    struct Busy {
        guint source = 0; // always ready, at the priority of the window's events
        guint guard = 0;
        Clock::time_point ended;
    } busy;
    PopupMenuDriver driver([&](GtkMenu*) {
        busy.source = g_idle_add_full(
            G_PRIORITY_DEFAULT, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        // A loop that waits for an idle all the same is let go after a
        // while, failing the test instead of holding it.
        busy.guard = g_timeout_add_full(
            G_PRIORITY_HIGH, 5000,
            [](gpointer data) -> gboolean {
                auto* busy = static_cast<Busy*>(data);
                g_source_remove(busy->source);
                busy->source = busy->guard = 0;
                return G_SOURCE_REMOVE;
            },
            &busy, nullptr);
        busy.ended = Clock::now();
        EndModalDialogs();
    });
    EXPECT_EQ(menus->ShowMenu(L"templates/menu.xml", {200, 300}, {}, 1, 1), QXResult::Ok);
    const auto took = Clock::now() - busy.ended;
    for (guint source : {busy.source, busy.guard})
        if (source)
            g_source_remove(source);
    ASSERT_EQ(driver.Acted(), 1);
    EXPECT_LT(took, std::chrono::seconds(1))
        << "the menu's loop ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms after the end closed the menu";
    EXPECT_TRUE(sort->runs.empty());
}

// The service listens while it runs, to the application, the main frame's
// messages and the theme.
TEST_F(MenuServiceTest, ListensFromInitializeToTerminate) {
    std::shared_ptr<IQXEventService> events;
    ASSERT_EQ(GetEventService(events), QXResult::Ok);
    auto listens = [&](std::string_view name, const std::shared_ptr<IQXEvent>& as) {
        QXListenerList listeners;
        EXPECT_EQ(events->GetListeners(name, listeners), QXResult::Ok);
        return std::find(listeners.begin(), listeners.end(), as) != listeners.end();
    };
    const std::shared_ptr<IQXEvent> application = std::static_pointer_cast<EQXApplication>(menus);
    const std::shared_ptr<IQXEvent> theme = std::static_pointer_cast<EQXTheme>(menus);
    const std::shared_ptr<IQXEvent> messages = std::static_pointer_cast<EQXWinMFCPreTranslateMessage>(menus);
    EXPECT_TRUE(listens(EQXApplication::kInterfaceName, application));
    EXPECT_TRUE(listens(EQXTheme::kInterfaceName, theme));
    EXPECT_TRUE(listens(EQXWinMFCPreTranslateMessage::kInterfaceName, messages));
    EXPECT_EQ(menus->OnApplicationStarted(), QXResult::Ok);
    EXPECT_EQ(menus->OnThemeChanged(), QXResult::Ok);
    bool handled = false;
    EXPECT_EQ(menus->OnPreTranslateMessage({}, handled), QXResult::Ok);
    EXPECT_FALSE(handled);

    ASSERT_EQ(menus->Terminate(), QXResult::Ok);
    EXPECT_FALSE(listens(EQXApplication::kInterfaceName, application));
    EXPECT_FALSE(listens(EQXTheme::kInterfaceName, theme));
    EXPECT_FALSE(listens(EQXWinMFCPreTranslateMessage::kInterfaceName, messages));
    ASSERT_EQ(menus->Initialize(), QXResult::Ok); // for the fixture's end
}

} // namespace
