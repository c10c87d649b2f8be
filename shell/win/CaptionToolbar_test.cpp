/*
 * Tests the caption toolbar from its set table up to real window state changes. Most tests build
 * toolbars in the fixture's container, and those about clicks send pointer events through GDK and
 * run the main loop until the result arrives, because window commands are carried out after the
 * click. One test swaps the window command for a recorder, another counts close requests, and the
 * last uses a private X server with a window manager, so that iconifying and maximising really
 * happen.
 */
#include "shell/win/CaptionToolbar.h"

#include "framework/core/IQXActionService.h"
#include "platform/testing/PointerTesting.h"
#include "shell/win/testing/ProgramTesting.h"
#include "shell/win/testing/ToolbarTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace toolbartesting;
using Kind = CaptionButtonKind;

class CaptionToolbarTest : public ToolbarWorld {
protected:
    void TearDown() override {
        // The command is process-wide and a test's lambda may capture its locals, so it is cleared
        // here before another test can call it. An empty function brings the default back.
        CaptionToolbar::SetWindowCommandForTesting({});
        ToolbarWorld::TearDown();
    }
    // Clicks the button at `position` of the toolbar and waits until the
    // toolbar has taken the release: on a busy display GDK may still hold the
    // events back when the main loop first runs out of work.
    void Click(CaptionToolbar& toolbar, int position) {
        LQXIconBox item;
        ASSERT_TRUE(toolbar.GetToolbarCtrl().GetItemRect(position, item));
        const double x = item.x + item.width / 2.0;
        const double y = item.y + item.height / 2.0;
        struct Watch {
            GtkWidget* widget;
            int releases = 0;
        } watch{toolbar.GetWidget()};
        // An emission hook sees the releases of every widget in the process, so the callback
        // compares the emitting instance, the first value, with the toolbar's own widget.
        const guint signal = g_signal_lookup("button-release-event", GTK_TYPE_WIDGET);
        const gulong hook = g_signal_add_emission_hook(
            signal, 0,
            +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer data) -> gboolean {
                auto* watch = static_cast<Watch*>(data);
                if (count >= 1 && g_value_get_object(&values[0]) == watch->widget)
                    ++watch->releases;
                // Returning TRUE keeps the hook installed; it is removed by hand below.
                return TRUE;
            },
            &watch, nullptr);
        PutPointer(toolbar.GetWidget(), GDK_MOTION_NOTIFY, x, y);
        PutPointer(toolbar.GetWidget(), GDK_BUTTON_PRESS, x, y);
        PutPointer(toolbar.GetWidget(), GDK_BUTTON_RELEASE, x, y);
        // Only an expectation, not an assertion: a timeout must still reach the removal below,
        // since the hook holds a pointer to the local watch.
        EXPECT_TRUE(RunUntil([&] { return watch.releases > 0; }, std::chrono::seconds(30)));
        g_signal_remove_emission_hook(signal, hook);
    }
};

TEST_F(CaptionToolbarTest, EachSetHoldsItsButtonsLeftToRight) {
    Start();
    const std::vector<std::vector<Kind>> sets = {
        {Kind::SetFullScreen, Kind::Minimize, Kind::Maximize, Kind::Close},
        {Kind::SetFullScreen, Kind::Minimize, Kind::Restore, Kind::Close},
        {Kind::Minimize, Kind::RestoreFullScreen, Kind::Close},
        {Kind::SetFullScreen, Kind::Close},
        {Kind::RestoreFullScreen, Kind::Close},
    };
    for (int set = 0; set < CaptionToolbar::kSetCount; ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(CaptionToolbar::ButtonsOfSet(set), sets[static_cast<size_t>(set)]);
        CaptionToolbar toolbar(set);
        ASSERT_TRUE(toolbar.Create(Container()));
        EXPECT_FALSE(toolbar.Create(Container())); // once only
        const LQXPNGToolbarCtrl& control = toolbar.GetToolbarCtrl();
        ASSERT_EQ(control.GetButtonCount(), static_cast<int>(sets[static_cast<size_t>(set)].size()));
        for (int position = 0; position < control.GetButtonCount(); ++position) {
            // 99 is no position in any set, so a call that leaves the output alone fails the
            // comparison.
            std::uint32_t data = 99;
            EXPECT_TRUE(control.GetButtonData(position, data));
            EXPECT_EQ(data, static_cast<std::uint32_t>(position));
            EXPECT_TRUE(control.IsButtonEnabled(position));
        }
    }
    EXPECT_TRUE(CaptionToolbar::ButtonsOfSet(5).empty());
    EXPECT_TRUE(CaptionToolbar::ButtonsOfSet(-1).empty());
    EXPECT_EQ(CaptionToolbar::IconPath(Kind::RestoreFullScreen),
              L"Vantile/frame/FrameRestoreFullScreenButton.png");
    EXPECT_EQ(CaptionToolbar::IconPath(Kind::Minimize), L"Vantile/frame/FrameMinimizeButton.png");
    CaptionToolbar orphan(0);
    EXPECT_FALSE(orphan.Create(nullptr));
}

TEST_F(CaptionToolbarTest, ButtonSizesFollowTheDpiAndTheTouchUi) {
    struct Row {
        float dpi;
        bool touch;
        int width, height;
    };
    // The sizes scale with dpi / 96, rounded to whole pixels: at 120 dpi a width of 46 becomes
    // 57.5 and is expected as 58, and a height of 32 becomes 40. The touch rows start from 56 by
    // 48.
    const Row rows[] = {
        {96.0f, false, 46, 32},  {120.0f, false, 58, 40}, {144.0f, false, 69, 48},
        {192.0f, false, 92, 64}, {96.0f, true, 56, 48},   {144.0f, true, 84, 72},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dpi << (row.touch ? " touch" : ""));
        m_touch = row.touch;
        Start("", row.dpi);
        CaptionToolbar toolbar(2);
        ASSERT_TRUE(toolbar.Create(Container()));
        int width = 0, height = 0;
        toolbar.GetToolbarCtrl().GetMaxSize(width, height);
        // Set 2 has three buttons side by side, so at 96 dpi the toolbar is 3 * 46 = 138 wide and
        // one button high.
        EXPECT_EQ(width, 3 * row.width);
        EXPECT_EQ(height, row.height);
        // The services are ended in each round, so that the next Start brings them up anew with
        // the next row's dpi and touch mode.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }
}

TEST_F(CaptionToolbarTest, ClicksCommandTheWindowOrToggleFullScreen) {
    platform::testing::ParkedPointer parked; // a hovered button would show its hot frame
    // Four frames of 32 pixels, each in its own colour, so the colour seen on screen tells which
    // frame is drawn.
    WriteStrip(ThemeFile("Vantile/frame/FrameMinimizeButton.png"), 32, {kWhite, kRed, kGreen, kBlue});
    Start();
    auto fullScreen = std::make_shared<NotingAction>(L"SetFullScreen", L"Glimmerbox");
    ASSERT_EQ(AddAction(fullScreen), QXResult::Ok);
    std::vector<Kind> commands;
    CaptionToolbar::SetWindowCommandForTesting([&](GtkWindow* window, Kind kind) {
        EXPECT_EQ(GTK_WIDGET(window), m_window);
        commands.push_back(kind);
    });
    CaptionToolbar windowed(0);
    CaptionToolbar full(2);
    ASSERT_TRUE(windowed.Create(Container()));
    ASSERT_TRUE(full.Create(Container()));
    ShowWindow();
    // A missing icon leaves its button blank but clickable; the minimise
    // icon shows centred in its wider button.
    EXPECT_TRUE(ShowsColour(windowed.GetWidget(), 46 + 23, 16, kWhite));
    EXPECT_TRUE(ShowsColour(windowed.GetWidget(), 46 + 3, 16, kWindowBackground));

    for (int position = 0; position < 4; ++position)
        Click(windowed, position);
    // Four clicks give three commands, as position 0 is the full screen button and runs the action
    // instead. The commands are posted, so the loop has to run before they can be counted.
    ASSERT_TRUE(RunUntil([&] { return commands.size() == 3; }));
    EXPECT_EQ(commands, (std::vector<Kind>{Kind::Minimize, Kind::Maximize, Kind::Close}));
    EXPECT_EQ(fullScreen->runs.size(), 1u); // run at once, before the click returns

    // Leaving full screen runs the same action, which toggles.
    Click(full, 1);
    EXPECT_EQ(fullScreen->runs.size(), 2u);
    Click(full, 0);
    ASSERT_TRUE(RunUntil([&] { return commands.size() == 4; }));
    EXPECT_EQ(commands.back(), Kind::Minimize);
}

TEST_F(CaptionToolbarTest, CloseAsksTheWindowToCloseAsTheWindowManagerWould) {
    Start();
    CaptionToolbar toolbar(3);
    ASSERT_TRUE(toolbar.Create(Container()));
    int asked = 0;
    g_signal_connect(m_window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean {
                         ++*static_cast<int*>(count);
                         return TRUE; // the window stays
                     }),
                     &asked);
    ShowWindow();
    // In set 3 position 1 is Close. The request arrives through the main loop, so the count is
    // waited for, not read straight after the click.
    Click(toolbar, 1);
    EXPECT_TRUE(RunUntil([&] { return asked == 1; }));
}

// The buttons' own commands on a window that a window manager (openbox, on
// an X server of the test's own) manages: minimise iconifies it, maximise
// and restore maximise and un-maximise it, and restore brings an iconified
// window back, as the window's state tells.
TEST_F(CaptionToolbarTest, TheButtonsIconifyMaximiseAndRestoreARealWindow) {
    Start();
    // Declared before the window manager, which is thus destroyed first, while its server still
    // exists.
    shelltest::PrivateXServer x;
    ASSERT_TRUE(x.Connection());
    shelltest::PrivateWindowManager manager(x);
    ASSERT_TRUE(manager.IsRunning());
    GdkDisplay* display = gdk_display_open(x.Name().c_str());
    ASSERT_NE(display, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Puts the window on the private server's display; this has to happen before it is shown,
    // while it has no native window yet.
    gtk_window_set_screen(GTK_WINDOW(window), gdk_display_get_default_screen(display));
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    CaptionToolbar windowed(0);  // full screen, minimise, maximise, close
    CaptionToolbar maximised(1); // full screen, minimise, restore, close
    ASSERT_TRUE(windowed.Create(box));
    ASSERT_TRUE(maximised.Create(box));
    gtk_widget_show_all(window);
    // Reads the state afresh on each call, and gives no bits while the window has no native
    // counterpart.
    const auto state = [&] {
        GdkWindow* native = gtk_widget_get_window(window);
        return native ? gdk_window_get_state(native) : GdkWindowState(0);
    };
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }, std::chrono::seconds(60)));

    // Each step starts from the state the one before left. The order matters: a restore only asks
    // for a bit to be clear, and would pass at once on a window that had never been maximised or
    // iconified.
    const struct {
        const char* what;
        CaptionToolbar* toolbar;
        std::uint32_t button;
        GdkWindowState on;  // the state bits that must be set afterwards
        GdkWindowState off; // and those that must be clear
    } steps[] = {
        {"maximise", &windowed, 2, GDK_WINDOW_STATE_MAXIMIZED, GdkWindowState(0)},
        {"restore", &maximised, 2, GdkWindowState(0), GDK_WINDOW_STATE_MAXIMIZED},
        {"minimise", &windowed, 1, GDK_WINDOW_STATE_ICONIFIED, GdkWindowState(0)},
        {"restore the iconified", &maximised, 2, GdkWindowState(0), GDK_WINDOW_STATE_ICONIFIED},
        {"maximise again", &windowed, 2, GDK_WINDOW_STATE_MAXIMIZED, GDK_WINDOW_STATE_ICONIFIED},
        {"and restore", &maximised, 2, GdkWindowState(0), GDK_WINDOW_STATE_MAXIMIZED},
    };
    for (const auto& step : steps) {
        // Calls the click handler directly with the button's position, without pointer events; an
        // iconified window could not be clicked anyway. The command is still posted and runs
        // inside the wait below.
        step.toolbar->OnButtonClicked(step.button, QXRect{});
        // An empty mask is met by any state: for restore, on is 0 and only the maximised bit is
        // checked, to be clear.
        EXPECT_TRUE(RunUntil([&] { return (state() & step.on) == step.on && (state() & step.off) == 0; },
                             std::chrono::seconds(60)))
            << step.what << ": state " << state();
    }
    // The window and the events still pending for it go before the display they belong to is
    // closed.
    gtk_widget_destroy(window);
    RunUntilIdle();
    gdk_display_close(display);
}

} // namespace
