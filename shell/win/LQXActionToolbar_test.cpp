/*
 * Drives the action toolbar and its icon lookup with real widgets, theme files on disk and
 * synthetic pointer events, and judges them by the colours on screen and by what recording actions
 * and a recording menu service noted. A typical test writes its strips, calls Start(), registers
 * actions, creates the toolbar, gives it a model and shows the window, each step resting on the
 * one before. Tests that loop over themes or densities end a round by destroying the toolbar,
 * terminating the services and invalidating the shared strip cache. Clicks are queued, so their
 * effects are waited for.
 */
#include "shell/win/LQXActionToolbar.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXMenuService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/view/QXToolbar.h"
#include "platform/WidgetOrigin.h"
#include "platform/testing/PointerTesting.h"
#include "shell/win/FrameColor.h"
#include "shell/win/LQXActionIcon.h"
#include "shell/win/testing/ToolbarTesting.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace toolbartesting;

// The order of `items` matters: an item's position here is the index its button later reports as
// data. A failed Add is reported but does not stop the helper, since an ASSERT cannot be used in a
// function that returns a value.
std::shared_ptr<IQXToolbar> Model(const std::vector<std::wstring>& items) {
    auto model = std::make_shared<QXToolbar>();
    for (const std::wstring& item : items)
        EXPECT_EQ(model->Add(item.c_str()), QXResult::Ok);
    return model;
}

// Shared world for the toolbar tests. Members are destroyed in reverse order, so `toolbar`,
// declared last, goes before the actions and the parked pointer, and all of them go before the
// base class.
class LQXActionToolbarTest : public toolbartesting::ToolbarWorld {
protected:
    // A button under the real pointer shows its hot frame: the pointer rests
    // away from the window, and only the synthetic events below move over it.
    platform::testing::ParkedPointer m_parked;

    // Called after Start() by the tests that use it. A failed ASSERT leaves this helper but not
    // the calling test, which then goes on with fewer actions.
    void Register() {
        ASSERT_EQ(AddAction(showView), QXResult::Ok);
        ASSERT_EQ(AddAction(zoom), QXResult::Ok);
        ASSERT_EQ(AddAction(disabled), QXResult::Ok);
        ASSERT_EQ(AddAction(iconless), QXResult::Ok);
    }
    // An action toolbar of `size` pixel buttons in the window, shown.
    LQXActionToolbar& MakeToolbar(int size) {
        // The toolbar is passed as its own listener, so the control's enabled queries and clicks
        // come back to the object that holds the entries.
        EXPECT_TRUE(toolbar.Create(Container(), size, size, &toolbar));
        return toolbar;
    }

    // Owned by the framework, whose icons lie under "Vantile"; the Glimmerbox actions below look
    // in the other folder, which lets the tests tell the two owners apart.
    std::shared_ptr<NotingAction> showView =
        std::make_shared<NotingAction>(L"ShowView", kFrameworkActionOwner);
    std::shared_ptr<NotingAction> zoom = std::make_shared<NotingAction>(L"Zoom", L"Glimmerbox");
    // Starts disabled; tests flip its `enabled` field to see whether the toolbar asks again.
    std::shared_ptr<NotingAction> disabled =
        std::make_shared<NotingAction>(L"Disabled", L"Glimmerbox", /*enabled=*/false);
    // Has no picture of its own, and the tests that register it write no
    // "Vantile/actions/Default.png", so all three candidates fail and it gets no button.
    std::shared_ptr<NotingAction> iconless =
        std::make_shared<NotingAction>(L"Iconless", kFrameworkActionOwner);
    LQXActionToolbar toolbar;
};

TEST_F(LQXActionToolbarTest, IconsAreFoundByTextFormThenNameThenTheOwnersDefault) {
    // What is left out matters as much as what is written: without "Glimmerbox/actions/Zoom.png",
    // "Zoom(Out)" has to fall through to the default, and without a default for Vantile,
    // "Iconless" ends with nothing.
    for (const char* file : {"Vantile/actions/ShowView(PhotoAlbum).png", "Vantile/actions/ShowView.png",
                             "Glimmerbox/actions/Zoom(In).png", "Glimmerbox/actions/Default.png"})
        WriteStrip(ThemeFile(file), 4, {kWhite, kRed, kGreen, kBlue});
    Start();
    Register();
    struct Row {
        std::wstring text;
        std::optional<std::wstring> icon; // none: no icon
    };
    // Each row stops at a different step of the lookup. "ShowView(Home)" has no file of that form
    // and falls back to "ShowView.png". "Zoom(In.x)" becomes "Zoom(In.png", because everything
    // from the dot on counts as the extension; that file does not exist either, so the default is
    // taken.
    const std::vector<Row> rows = {
        // The text form is cut at the first '|' and closed again.
        {L"ShowView(PhotoAlbum|site|account)", L"Vantile/actions/ShowView(PhotoAlbum).png"},
        {L"ShowView(PhotoAlbum)", L"Vantile/actions/ShowView(PhotoAlbum).png"},
        {L"ShowView(Home)", L"Vantile/actions/ShowView.png"},
        {L"ShowView", L"Vantile/actions/ShowView.png"},
        // The owner names the folder.
        {L"Zoom(In)", L"Glimmerbox/actions/Zoom(In).png"},
        {L"Zoom(Out)", L"Glimmerbox/actions/Default.png"},
        {L"Disabled", L"Glimmerbox/actions/Default.png"},
        // A text whose argument has a dot: the extension rule replaces it.
        {L"Zoom(In.x)", L"Glimmerbox/actions/Default.png"},
        // No icon at all, or no such action.
        {L"Iconless", std::nullopt},
        {L"NotRegistered(1)", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Row& row : rows) {
        // A fresh path for each row, so that a result left by an earlier row cannot make a later
        // one pass.
        LQXPath path;
        const bool found = GetActionIconPath(row.text, path);
        std::wstring text;
        path.GetString(text);
        EXPECT_EQ(found, row.icon.has_value()) << ToUTF8(row.text);
        if (row.icon) {
            EXPECT_EQ(text, *row.icon) << ToUTF8(row.text);
        }
    }
}

TEST_F(LQXActionToolbarTest, ButtonsShowTheirStatesAndAClickQueuesTheActionWithItsAnchor) {
    // The four frames have four different colours, so a single pixel in a button tells which state
    // was drawn.
    WriteStrip(ThemeFile("Vantile/actions/ShowView(PhotoAlbum).png"), 32, {kWhite, kRed, kGreen, kBlue});
    WriteStrip(ThemeFile("Glimmerbox/actions/Disabled.png"), 32, {kWhite, kRed, kGreen, kBlue});
    Start();
    Register();
    LQXActionToolbar& bar = MakeToolbar(32);
    // Items without an action or an icon leave no gap, and each button keeps
    // its item index.
    ASSERT_TRUE(
        bar.SetToolbar(Model({L"NotRegistered", L"ShowView(PhotoAlbum|a|b)", L"Iconless", L"Disabled"})));
    LQXPNGToolbarCtrl& control = bar.GetToolbarCtrl();
    // Of the items 0 to 3, index 0 has no action and index 2 no icon. The remaining two become
    // buttons 0 and 1 and carry the data 1 and 3, which the listener uses to find their entries.
    ASSERT_EQ(control.GetButtonCount(), 2);
    std::uint32_t data = 0;
    EXPECT_TRUE(control.GetButtonData(0, data));
    EXPECT_EQ(data, 1u);
    EXPECT_TRUE(control.GetButtonData(1, data));
    EXPECT_EQ(data, 3u);
    int width = 0, height = 0;
    control.GetMaxSize(width, height);
    // Two 32-pixel buttons side by side without a gap: the first covers x 0 to 31, the second 32
    // to 63. The checks below therefore sample the centres at x 16 and 48.
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    ShowWindow();
    GtkWidget* widget = bar.GetWidget();

    EXPECT_TRUE(ShowsColour(widget, 16, 16, kWhite)); // normal: first frame
    EXPECT_TRUE(ShowsColour(widget, 48, 16, kBlue));  // disabled: fourth frame

    PutPointer(widget, GDK_MOTION_NOTIFY, 10, 10);
    EXPECT_TRUE(ShowsColour(widget, 16, 16, kRed)); // hot: second frame
    PutPointer(widget, GDK_BUTTON_PRESS, 10, 10);
    EXPECT_TRUE(ShowsColour(widget, 16, 16, kGreen)); // pressed: third frame
    // Pressing alone must not run the action; the click is completed by the release.
    EXPECT_TRUE(showView->runs.empty());
    QXRect expected;
    // Taken before the release, as the reference for the anchor that the action will see while it
    // runs.
    ASSERT_TRUE(control.GetItemScreenRect(0, expected));
    EXPECT_EQ(expected.right - expected.left, 32);
    PutPointer(widget, GDK_BUTTON_RELEASE, 10, 10);
    // The click handler queues the action instead of calling it, so the main loop has to turn
    // before the run is recorded.
    ASSERT_TRUE(RunUntil([&] { return !showView->runs.empty(); }));
    // The whole argument text arrives, although the icon was looked up with everything after the
    // first '|' cut off. The handler rebuilds "ShowView(PhotoAlbum|a|b)" from the action's name
    // and the stored arguments.
    EXPECT_EQ(showView->runs, std::vector<std::wstring>{L"PhotoAlbum|a|b"});
    // The recorded copy has to be compared, because the global rectangle is empty again by the
    // time the test gets here.
    EXPECT_EQ(showView->anchors.front(), expected); // what ShowMenu would read
    EXPECT_TRUE(ToolbarButtonAnchorRect.IsEmpty()); // emptied after the action
    EXPECT_TRUE(ShowsColour(widget, 16, 16, kRed)); // still under the pointer

    // A disabled button neither presses nor clicks.
    PutPointer(widget, GDK_MOTION_NOTIFY, 40, 10);
    PutPointer(widget, GDK_BUTTON_PRESS, 40, 10);
    EXPECT_TRUE(ShowsColour(widget, 48, 16, kBlue));
    PutPointer(widget, GDK_BUTTON_RELEASE, 40, 10);
    // That nothing happens can be shown only by letting the loop run for a while: a wrongly queued
    // action would get its chance to run in this time.
    RunFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(disabled->runs.empty());

    // Pressed on one button and released elsewhere is no click.
    PutPointer(widget, GDK_MOTION_NOTIFY, 10, 10);
    PutPointer(widget, GDK_BUTTON_PRESS, 10, 10);
    PutPointer(widget, GDK_MOTION_NOTIFY, 40, 10);
    EXPECT_TRUE(ShowsColour(widget, 16, 16, kWhite)); // held but not under the pointer
    PutPointer(widget, GDK_BUTTON_RELEASE, 40, 10);
    RunFor(std::chrono::milliseconds(100));
    // The one run is still that of the first click; the press and release across two buttons added
    // none.
    EXPECT_EQ(showView->runs.size(), 1u);

    // Leaving the control ends the hover; an action that becomes enabled is
    // drawn so at the next refresh.
    PutPointer(widget, GDK_LEAVE_NOTIFY, -1, -1);
    // Only the action's flag changes and the toolbar is not told, so the colour can follow only if
    // the enabled state is asked for again.
    disabled->enabled = true;
    EXPECT_TRUE(ShowsColour(widget, 48, 16, kWhite));
    EXPECT_TRUE(ShowsColour(widget, 16, 16, kWhite));

    // Held to the end of the test, so it covers both the pause and the screenshot.
    platform::testing::ScreenLock lock;
    RunFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(platform::testing::SaveWindowScreenshot(
        GTK_WINDOW(m_window), std::string(GLIMMERBOX_SCREENSHOT_DIR) + "/action-toolbar-states.png"));
}

// Follows one button through shown, hidden and shown again. The test changes the action's flag
// directly each time, so the control's answer reveals when it last asked the listener.
TEST_F(LQXActionToolbarTest, EnabledStatesAreRefreshedWhileShown) {
    WriteStrip(ThemeFile("Glimmerbox/actions/Disabled.png"), 32, {kWhite, kRed, kGreen, kBlue});
    Start();
    Register();
    LQXActionToolbar& bar = MakeToolbar(32);
    ASSERT_TRUE(bar.SetToolbar(Model({L"Disabled"})));
    LQXPNGToolbarCtrl& control = bar.GetToolbarCtrl();
    EXPECT_FALSE(control.IsButtonEnabled(0)); // asked when the buttons are made
    ShowWindow();
    disabled->enabled = true;
    EXPECT_TRUE(RunUntil([&] { return control.IsButtonEnabled(0); }));
    // Hidden, nobody asks; shown again, it is asked at once.
    gtk_widget_hide(bar.GetWidget());
    disabled->enabled = false;
    // Leaves time for a refresh that should not come. The stale true below is the proof: the
    // action has been disabled since before this wait.
    RunFor(std::chrono::milliseconds(600));
    EXPECT_TRUE(control.IsButtonEnabled(0));
    gtk_widget_show(bar.GetWidget());
    EXPECT_TRUE(RunUntil([&] { return !control.IsButtonEnabled(0); }));
}

// The strip's normal frame is white, yet the expected colours are those of the theme, which shows
// that the icon is tinted when drawn. Each row starts a world of its own with a different theme
// setting.
TEST_F(LQXActionToolbarTest, IconsTakeTheThemesIconColour) {
    WriteStrip(ThemeFile("Vantile/actions/ShowView.png"), 32, {kWhite, kRed, kGreen, kBlue});
    struct Row {
        std::string items;
        Rgb expected;
    };
    // Palette hue 0 ("Cyan" unless chosen) at the default depth gives the
    // icon role's colour made readable on the frame's; the theme colour
    // otherwise.
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    const std::vector<Row> rows = {
        {"<Item key=\"frame.icon.color\" r=\"0\" g=\"128\" b=\"255\"/>\n", Rgb{0, 128, 255}},
        {"<Item key=\"frame.icon.color\" r=\"200\" g=\"40\" b=\"90\"/>\n", Rgb{200, 40, 90}},
        {"<Item key=\"frame.readColorFromSetting\" value=\"true\"/>\n", Rgb{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.items);
        Start(row.items);
        Rgb expected = row.expected;
        // The row that reads its colour from the setting holds a mere placeholder, as its expected
        // value depends on the palette. It is worked out here from the running theme, with role 1
        // as the icon's colour and role 2 as the frame's.
        if (row.items.find("readColorFromSetting") != std::string::npos) {
            std::shared_ptr<IQXThemeService> theme;
            ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
            ASSERT_EQ(theme->GetColorForRole(1, a, r, g, b), QXResult::Ok);
            // Packs the channels as 0xRRGGBB; 0, 188, 212 would give 0x00BCD4. This must happen
            // before the next call, which overwrites r, g and b with the frame's colour.
            const std::uint32_t icon = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
            ASSERT_EQ(theme->GetColorForRole(2, a, r, g, b), QXResult::Ok);
            const std::uint32_t frame = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
            const std::uint32_t readable = ReadableOn(icon, frame);
            // Guards the row itself: if the colour were readable unchanged, the test could not
            // tell whether the adjustment was applied.
            EXPECT_NE(readable, icon) << "the palette's own icon colour is too faint on the frame";
            // The casts keep the lowest eight bits, so shifting by 16, 8 and 0 yields red, green
            // and blue without masking.
            expected = Rgb{std::uint8_t(readable >> 16), std::uint8_t(readable >> 8), std::uint8_t(readable)};
        }
        ASSERT_EQ(AddAction(showView), QXResult::Ok);
        // Made anew in each round instead of using the fixture's toolbar, because a second Create
        // on the same object fails and the toolbar has to be gone before the services end.
        auto bar = std::make_unique<LQXActionToolbar>();
        ASSERT_TRUE(bar->Create(Container(), 32, 32, bar.get()));
        ASSERT_TRUE(bar->SetToolbar(Model({L"ShowView"})));
        ShowWindow();
        EXPECT_TRUE(ShowsColour(bar->GetWidget(), 16, 16, expected));
        // The order matters: the toolbar holds actions and uses the theme, so it goes before the
        // services are terminated. The cache is invalidated last, so that the next round does not
        // draw a strip kept from this one.
        bar.reset();
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        LQXPNGStripCache::Shared().Invalidate();
    }
}

TEST_F(LQXActionToolbarTest, ButtonAndIconSizesFollowTheDpi) {
    // The plain strip is white, the double-size one green: what shows tells
    // which was used.
    WriteStrip(ThemeFile("Vantile/actions/ShowView.png"), 32, {kWhite, kWhite, kWhite, kWhite});
    WriteStrip(ThemeFile("Vantile/actions/ShowView@2x.png"), 64, {kGreen, kGreen, kGreen, kGreen});
    struct Row {
        float dpi;
        int button;
        Rgb shown;
    };
    // The button grows with the density from 32 pixels at 96 dpi: 120 / 96 * 32 = 40, 144 / 96 *
    // 32 = 48, 192 / 96 * 32 = 64. Above 96 the double-size strip is expected, even where its
    // 64-pixel frames must shrink to 40 or 48.
    const Row rows[] = {
        {96.0f, 32, kWhite}, {120.0f, 40, kGreen}, {144.0f, 48, kGreen}, {192.0f, 64, kGreen}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dpi);
        Start("", row.dpi);
        ASSERT_EQ(AddAction(showView), QXResult::Ok);
        // Read from the running theme and not taken from the row, so the check below also covers
        // the theme's own scaling.
        const int size = GetThemeInteger(L"toolbar.button.size");
        EXPECT_EQ(size, row.button);
        auto bar = std::make_unique<LQXActionToolbar>();
        ASSERT_TRUE(bar->Create(Container(), size, size, bar.get()));
        // "ShowView(x)" has no file of its own form and falls back to "ShowView.png", which gives
        // two buttons with the same picture.
        ASSERT_TRUE(bar->SetToolbar(Model({L"ShowView", L"ShowView(x)"})));
        int width = 0, height = 0;
        bar->GetToolbarCtrl().GetMaxSize(width, height);
        EXPECT_EQ(width, 2 * row.button);
        EXPECT_EQ(height, row.button);
        ShowWindow();
        // The icon fills its button edge to edge at every DPI.
        EXPECT_TRUE(ShowsColour(bar->GetWidget(), 1, 1, row.shown));
        // With the check at (1, 1) this tests opposite corners. For 40-pixel buttons the point is
        // (78, 38), one pixel inside the last one at (79, 39), so a picture drawn too small or off
        // its place would miss one of the two.
        EXPECT_TRUE(ShowsColour(bar->GetWidget(), 2 * row.button - 2, row.button - 2, row.shown));
        bar.reset();
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        LQXPNGStripCache::Shared().Invalidate();
    }
}

TEST_F(LQXActionToolbarTest, ANullModelChangesNothingAndMissingIconsDrawNothing) {
    WriteStrip(ThemeFile("Vantile/actions/ShowView.png"), 32, {kWhite, kRed, kGreen, kBlue});
    Start();
    Register();
    LQXActionToolbar& bar = MakeToolbar(32);
    EXPECT_FALSE(bar.SetToolbar(nullptr));
    ASSERT_TRUE(bar.SetToolbar(Model({L"ShowView"})));
    EXPECT_FALSE(bar.SetToolbar(nullptr));
    // The null check comes before the old buttons are removed, so the button from the valid model
    // is still there.
    EXPECT_EQ(bar.GetToolbarCtrl().GetButtonCount(), 1);
    // The picture goes away after the buttons were made: the button stays,
    // blank, showing the window behind it.
    std::filesystem::remove(ThemeFile("Vantile/actions/ShowView.png"));
    ShowWindow();
    EXPECT_TRUE(ShowsColour(bar.GetWidget(), 16, 16, toolbartesting::kWindowBackground));
    // A second Create, and Create without a parent or listener, fail.
    EXPECT_FALSE(bar.Create(Container(), 32, 32, &bar));
    // A toolbar that was not created yet, so that the failures below come from the missing
    // argument and not from an earlier Create.
    LQXActionToolbar other;
    EXPECT_FALSE(other.Create(nullptr, 32, 32, &other));
    EXPECT_FALSE(other.Create(Container(), 32, 32, nullptr));
}

} // namespace

namespace {

// The number of pixels of each `button`-wide button of the widget that
// differ from the window's background on screen.
std::vector<int> InkPerButton(GtkWidget* widget, int buttons, int button) {
    // Counts start at zero and are returned as they are when the widget has no screen position or
    // the capture fails. A polling caller sees that as "nothing drawn yet" and tries again.
    std::vector<int> ink(static_cast<size_t>(buttons), 0);
    int x = 0, y = 0;
    if (!platform::WidgetScreenOrigin(widget, x, y))
        return ink;
    // The capture reads the root window, so a window lying on top would be counted as ink. The
    // sync makes the display handle the raise before the pixels are fetched.
    gdk_window_raise(gtk_widget_get_window(gtk_widget_get_toplevel(widget)));
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, buttons * button, button);
    if (!pixels)
        return ink;
    // Rows may be padded and pixels may carry an alpha channel, so offsets use the reported stride
    // and channel count and not width * 3.
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    for (int row = 0; row < button; ++row)
        for (int column = 0; column < buttons * button; ++column) {
            const guchar* p = data + row * stride + column * channels;
            // Integer division assigns the column to its button: with 32-pixel buttons, column 70
            // belongs to button 2.
            if (!Near(Rgb{p[0], p[1], p[2]}, kWindowBackground, 12))
                ++ink[static_cast<size_t>(column / button)];
        }
    // The capture returns a new reference that belongs to this function.
    g_object_unref(pixels);
    return ink;
}

TEST_F(LQXActionToolbarTest, TheShippedIconsDrawAtBothDensities) {
    // The owner decides which folder of the shipped theme is searched, so each name is paired with
    // the one whose folder holds its icon.
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> actions = {
        {L"PreviousView", kFrameworkActionOwner}, {L"ReturnRootView", kFrameworkActionOwner},
        {L"RefreshView", kFrameworkActionOwner},  {L"ShowMenu", kFrameworkActionOwner},
        {L"ShowNewAccountView", L"Glimmerbox"},   {L"ShowEditAccountView", L"Glimmerbox"},
        {L"ShowSettingView", L"Glimmerbox"},      {L"StartPhotoSlideshow", L"Glimmerbox"},
        {L"StopPhotoSlideshow", L"Glimmerbox"},   {L"PhotoSliderPrevious", L"Glimmerbox"},
        {L"PhotoSliderNext", L"Glimmerbox"},      {L"PhotoAlbumResizeThumbnail", L"Glimmerbox"},
        {L"PhotoOpenOriginal", L"Glimmerbox"},    {L"SetFullScreen", L"Glimmerbox"},
    };
    // Fifteen items for fourteen actions: PhotoAlbumResizeThumbnail appears twice, with ZoomIn and
    // ZoomOut, to cover icons picked by argument.
    const std::vector<std::wstring> items = {L"PreviousView",
                                             L"ReturnRootView",
                                             L"RefreshView(Reload)",
                                             L"ShowMenu(templates/x/menu.xml)",
                                             L"ShowNewAccountView",
                                             L"ShowEditAccountView",
                                             L"ShowSettingView",
                                             L"StartPhotoSlideshow(a|b|c)",
                                             L"StopPhotoSlideshow(a|b|c)",
                                             L"PhotoSliderPrevious",
                                             L"PhotoSliderNext",
                                             L"PhotoAlbumResizeThumbnail(ZoomIn)",
                                             L"PhotoAlbumResizeThumbnail(ZoomOut)",
                                             L"PhotoOpenOriginal",
                                             L"SetFullScreen"};
    for (float dpi : {96.0f, 192.0f}) {
        SCOPED_TRACE(dpi);
        // The folder is emptied and refilled from the source tree before Start(), so that strips
        // written by a test cannot stand in for shipped ones.
        std::filesystem::remove_all(ThemeFolder());
        std::filesystem::create_directories(ThemeFolder());
        std::filesystem::copy(std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "resources/themes/default",
                              ThemeFolder(), std::filesystem::copy_options::recursive);
        Start("<Item key=\"frame.icon.color\" r=\"0\" g=\"188\" b=\"212\"/>\n", dpi);
        // PhotoSliderNext alone is registered as disabled, so one button draws its disabled frame
        // while the others show that they are enabled.
        for (const auto& [name, owner] : actions)
            ASSERT_EQ(AddAction(std::make_shared<NotingAction>(name, owner,
                                                               std::wstring(name) != L"PhotoSliderNext")),
                      QXResult::Ok);
        const int size = GetThemeInteger(L"toolbar.button.size");
        auto bar = std::make_unique<LQXActionToolbar>();
        ASSERT_TRUE(bar->Create(Container(), size, size, bar.get()));
        ASSERT_TRUE(bar->SetToolbar(Model(items)));
        // An item without any icon would be dropped without a word, so the count has to match
        // before buttons can be compared with items by position.
        ASSERT_EQ(bar->GetToolbarCtrl().GetButtonCount(), static_cast<int>(items.size()));
        ShowWindow();
        PutPointer(bar->GetWidget(), GDK_MOTION_NOTIFY, size * 1.5, size / 2.0); // the second one is hot
        platform::testing::ScreenLock lock;
        std::vector<int> ink;
        // Every icon leaves a mark of some size: none is blank or cut away.
        EXPECT_TRUE(RunUntil(
            [&] {
                ink = InkPerButton(bar->GetWidget(), static_cast<int>(items.size()), size);
                for (int count : ink)
                    if (count < size * size / 40)
                        return false;
                return true;
            },
            std::chrono::seconds(30)));
        const std::string name = "shipped-toolbar-icons-" + std::to_string(static_cast<int>(dpi)) + "dpi.png";
        EXPECT_TRUE(platform::testing::SaveWindowScreenshot(
            GTK_WINDOW(m_window), std::string(GLIMMERBOX_SCREENSHOT_DIR) + "/" + name));
        // Toolbar first, then the window it sits in. The pointer is cleared because the destroyed
        // window must not be touched by the next round or the teardown.
        bar.reset();
        gtk_widget_destroy(m_window);
        m_window = nullptr;
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        LQXPNGStripCache::Shared().Invalidate();
    }
}

} // namespace

namespace {

// A menu service that notes what it was asked to show.
class NotingMenuService final : public IQXMenuService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"NotingMenuService";
        return QXResult::Ok;
    }
    // The menu test does not need a loaded menu, so this reports that none is to be had and leaves
    // the output untouched.
    QXResult LoadMenu(const std::wstring&, std::shared_ptr<IQXMenuFolder>&) override {
        return QXResult::NotAvailable;
    }
    // Succeeds without noting anything: an action that came this way would leave `menus` empty and
    // the waiting test would fail.
    QXResult ShowPopupMenu(const std::shared_ptr<IQXMenuFolder>&, const QXPoint&, const QXRect&, int,
                           int) override {
        return QXResult::Ok;
    }
    // Both lists grow together, so the same index in `menus` and `exclusions` belongs to the same
    // call.
    QXResult ShowMenu(const std::wstring& menuName, const QXPoint&, const QXRect& exclusion, int,
                      int) override {
        menus.push_back(menuName);
        exclusions.push_back(exclusion);
        return QXResult::Ok;
    }
    std::vector<std::wstring> menus;
    std::vector<QXRect> exclusions;
};

TEST_F(LQXActionToolbarTest, AMenuOpenedFromAButtonKeepsClearOfIt) {
    WriteStrip(ThemeFile("Vantile/actions/ShowMenu.png"), 32, {kWhite, kRed, kGreen, kBlue});
    auto menus = std::make_shared<NotingMenuService>();
    // Registered before Start(), so the recording service is already in place when the action
    // looks for a menu service.
    ASSERT_EQ(GetServiceManager().RegisterService<IQXMenuService>(menus), QXResult::Ok);
    Start();
    // The real action, not a recording one: the test covers the whole way from the click through
    // the queued text and the anchor to the menu service.
    ASSERT_EQ(AddAction(std::make_shared<QXActionShowMenu>()), QXResult::Ok);
    LQXActionToolbar& bar = MakeToolbar(32);
    // The text form turns into a path ending in "menu.png", which does not exist, so the icon
    // comes from the action's name, "ShowMenu.png".
    ASSERT_TRUE(bar.SetToolbar(Model({L"ShowMenu(templates/QXPhotoAlbumView/menu.xml)"})));
    ShowWindow();
    QXRect button;
    // Polled until the button has a place on screen, and read before the click because the
    // exclusion is compared with it afterwards.
    ASSERT_TRUE(RunUntil([&] { return bar.GetToolbarCtrl().GetItemScreenRect(0, button); }));
    PutPointer(bar.GetWidget(), GDK_MOTION_NOTIFY, 16, 16);
    PutPointer(bar.GetWidget(), GDK_BUTTON_PRESS, 16, 16);
    PutPointer(bar.GetWidget(), GDK_BUTTON_RELEASE, 16, 16);
    ASSERT_TRUE(RunUntil([&] { return !menus->menus.empty(); }));
    EXPECT_EQ(menus->menus.front(), L"templates/QXPhotoAlbumView/menu.xml");
    // The button's rectangle must have reached the service unchanged, as the area the menu is to
    // leave free.
    EXPECT_EQ(menus->exclusions.front(), button);
    EXPECT_TRUE(ToolbarButtonAnchorRect.IsEmpty());
}

} // namespace
