/*
 * Runs MainFrameBars in a real GTK window and checks where the bars stand, what their sections
 * hold, their colours, full screen and where clicks land. The fixture registers a builder for a
 * page with three fixed toolbar models, registers the actions and then creates the bars. ShowPage
 * opens that page through the view service, so the models reach the toolbar by way of the view
 * events and not by a direct call. GTK lays out and paints from its main loop, so checks that
 * depend on a new layout or on pixels poll with RunUntil. Full screen is a flag on the test
 * world's client, set by hand before the bars are told.
 */
#include "shell/win/MainFrameBars.h"

#include "app/pages/QXAccountActions.h"
#include "app/pages/testing/PageTesting.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/QXToolbar.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/CaptionWnd.h"
#include "shell/win/FrameBackgroundDC.h"
#include "shell/win/testing/ScreenClicks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using platform::testing::Rgb;
using Sections = std::array<std::vector<std::wstring>, 3>;

// A page with three toolbar models.
class SectionsPage final : public QXBrowserView {
public:
    explicit SectionsPage(Sections sections) : m_sections(std::move(sections)) {}
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override {
        // The check keeps the index inside the array of three; the toolbar argument is left
        // untouched on failure.
        if (index < 0 || index > 2)
            return QXResult::InvalidArgument;
        // Each call builds a new model, so a caller that changes the one it got does not alter the
        // page.
        auto model = std::make_shared<QXToolbar>();
        for (const std::wstring& item : m_sections[index])
            (void)model->Add(item.c_str()); // Ok for any text
        toolbar = model;
        return QXResult::Ok;
    }

private:
    Sections m_sections;
};

// Makes a new page with the same sections and start address on each CreateView, and ignores the
// second argument. ShowPage asks the view service for it by the name "Sections".
class SectionsBuilder final : public IQXViewBuilder {
public:
    SectionsBuilder(std::wstring url, Sections sections)
        : m_url(std::move(url)), m_sections(std::move(sections)) {}
    QXResult GetName(std::wstring& name) override {
        name = L"Sections";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        auto page = std::make_shared<SectionsPage>(m_sections);
        (void)page->SetStartURL(m_url.c_str()); // Ok for any text
        view = page;
        return QXResult::Ok;
    }

private:
    std::wstring m_url;
    Sections m_sections;
};

// The colour is read from the theme at the time of the call, so tests must call this after
// changing the colour setting. Alpha is dropped, because a pixel is compared by red, green and
// blue.
Rgb RoleColour(int role) {
    std::shared_ptr<IQXThemeService> theme;
    EXPECT_EQ(GetThemeService(theme), QXResult::Ok);
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(theme->GetColorForRole(role, a, r, g, b), QXResult::Ok);
    return {r, g, b};
}

GtkAllocation AllocationOf(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return a;
}

// A widget's place in its top-level window.
GtkAllocation PlaceInWindow(GtkWidget* widget) {
    // Only the size is taken from the allocation. Its x and y are relative to the nearest
    // GdkWindow above the widget, which need not be the top-level one, so the origin is translated
    // instead.
    GtkAllocation a = AllocationOf(widget);
    int x = 0, y = 0;
    EXPECT_TRUE(gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y));
    return {x, y, a.width, a.height};
}

// Gives -1 for a key without a child or with a child that is no toolbar section, which keeps these
// cases apart from a section with 0 buttons.
int ButtonCount(ApplicationBarWnd& bar, int key) {
    std::shared_ptr<ApplicationBarChildWnd> child;
    if (!bar.FindChild(key, child))
        return -1;
    auto section = std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child);
    return section ? section->GetActionToolbar().GetToolbarCtrl().GetButtonCount() : -1;
}

class MainFrameBarsTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // The page file comes first, because the builder below needs its address.
        const std::string page = platform::testing::WriteTextFile(
            user.Path(), "page/index.html",
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Summer walks</title>"
            "<style>html,body{margin:0;height:100%;background:#111417;color:#eceff1;font:24px sans-serif}"
            "h1{margin:0;padding:24px}</style></head><body><h1>Summer walks</h1></body></html>");
        ASSERT_EQ(world->views->RegisterViewBuilder(
                      std::make_shared<SectionsBuilder>(ToWide(platform::testing::FileUri(page)), sections)),
                  QXResult::Ok);
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        for (std::shared_ptr<IQXAction> action : std::initializer_list<std::shared_ptr<IQXAction>>{
                 std::make_shared<QXActionNoAction>(), std::make_shared<QXActionPreviousView>(),
                 std::make_shared<QXActionReturnRootView>(), std::make_shared<QXActionShowSettingView>(),
                 std::make_shared<QXActionSetFullScreen>(), std::make_shared<QXActionRefreshView>()})
            ASSERT_EQ(actions->RegisterAction(action), QXResult::Ok);
        // Create calls shared_from_this, so the bars must be owned by a shared_ptr before it runs.
        bars = std::make_shared<MainFrameBars>(frame);
        ASSERT_TRUE(bars->Create());
    }
    void TearDown() override {
        // Destroy is called outright because the listener lists hold shared pointers to the bars:
        // dropping this one alone would not run the destructor.
        bars->Destroy();
        bars.reset();
        // The background cache is reached through a global function and outlives the bars, so it
        // is released here, before the base fixture tears down.
        GetFrameBackgroundDC().Release();
        PageFixture::TearDown();
    }

    // Shows the page and waits until it is drawn.
    std::shared_ptr<IQXView> ShowPage() {
        EXPECT_EQ(world->views->ShowView(L"Sections", L""), QXResult::Ok);
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        // Loading runs on after ShowView returns, so the document is waited for; the idle run then
        // lets pending layout and drawing finish.
        auto browser = std::dynamic_pointer_cast<IQXBrowser>(view);
        EXPECT_TRUE(browser && WaitForDocument(*browser, L"index.html"));
        RunUntilIdle();
        return view;
    }

    // Waits until the window shows `colour` at (x, y).
    bool WaitForPixel(int x, int y, const Rgb& colour) {
        platform::testing::ScreenLock screen;
        Rgb seen;
        // The last colour read stays in seen, so a timeout can report what the screen really
        // showed.
        const bool shown = RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(GTK_WIDGET(frame->Native()), x, y, seen) &&
                       platform::testing::Near(seen, colour, 2);
            },
            std::chrono::seconds(20));
        // The channels are byte-sized and would print as characters without the casts to int.
        EXPECT_TRUE(shown) << "at " << x << "," << y << " seen rgb(" << int(seen.red) << ","
                           << int(seen.green) << "," << int(seen.blue) << ") wanted rgb(" << int(colour.red)
                           << "," << int(colour.green) << "," << int(colour.blue) << ")";
        return shown;
    }

    // One, no and two items make the sections distinguishable by count. The toolbar is expected to
    // show 1, 1 and 2 buttons, the middle one coming from "NoAction".
    Sections sections{{{L"RefreshView"}, {}, {L"ShowSettingView", L"SetFullScreen"}}};
    std::shared_ptr<MainFrameBars> bars;
};

TEST_F(MainFrameBarsTest, TheBarsStandAboveAndBelowTheShownPageWhichGetsTheAreaBetween) {
    const auto view = ShowPage();
    ASSERT_EQ(world->views->SetCaption(view, L"Summer walks along the northern coast"), QXResult::Ok);
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(frame->Native()));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native()));
    const int top = bars->NavigationBar().GetBarHeight();
    const int bottom = bars->Toolbar().GetBarHeight();
    // The page's y is 0 because it is measured inside the content area, which itself starts below
    // the navigation bar. With a window 600 high and bars of 50 and 40, the page must be 510 high.
    ASSERT_TRUE(RunUntil([&] {
        const GtkAllocation page = AllocationOf(frame->ActivePage());
        return page.y == 0 && page.height == height - top - bottom;
    })) << "the page between the bars";
    const GtkAllocation content = PlaceInWindow(frame->ContentArea());
    EXPECT_EQ(content.y, top);
    EXPECT_EQ(content.height, height - top - bottom);
    const GtkAllocation navigation = PlaceInWindow(bars->NavigationBar().Widget());
    EXPECT_EQ(navigation.y, 0);
    EXPECT_EQ(navigation.width, width);
    EXPECT_EQ(navigation.height, top);
    const GtkAllocation toolbar = PlaceInWindow(bars->Toolbar().Widget());
    EXPECT_EQ(toolbar.y, height - bottom);
    EXPECT_EQ(toolbar.width, width);
    EXPECT_EQ(toolbar.height, bottom);

    // The navigation bar: back at the left, the caption, home and settings
    // at the right, and the windowed state's caption buttons above them.
    EXPECT_EQ(ButtonCount(bars->NavigationBar(), 0), 1);
    EXPECT_EQ(ButtonCount(bars->NavigationBar(), 2), 2);
    EXPECT_EQ(bars->NavigationBar().GetCurrentCaptionSet(), 0);
    EXPECT_EQ(bars->NavigationBar().GetCaptionWnd()->GetText(), L"Summer walks along the northern coast");
    // The toolbar: the page's three sections, the empty one holding the
    // place with "NoAction".
    EXPECT_EQ(ButtonCount(bars->Toolbar(), 0), 1);
    EXPECT_EQ(ButtonCount(bars->Toolbar(), 1), 1);
    EXPECT_EQ(ButtonCount(bars->Toolbar(), 2), 2);
    EXPECT_FALSE(SaveScreenshot("main-window").empty());
}

TEST_F(MainFrameBarsTest, TheFrameAndItsBarsTakeTheColourOfTheThemeSetting) {
    ShowPage();
    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    const int top = bars->NavigationBar().GetBarHeight();
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native()));
    // Several hues in a row make each step a change from the one before, so a bar that kept an old
    // colour would fail.
    for (const wchar_t* hue : {L"Cyan", L"DeepOrange", L"Indigo"}) {
        SCOPED_TRACE(ToUTF8(hue));
        ASSERT_EQ(theme->SetColorSetting(hue), QXResult::Ok);
        // Read after the setting has changed, so this is the colour the bars have to reach.
        const Rgb frameColour = RoleColour(2);
        // An empty place of each bar, and the window's own background.
        WaitForPixel(400, top / 2, frameColour);
        // Two rows above the bottom edge lies inside the toolbar, which ends at the window's last
        // row.
        WaitForPixel(400, height - 2, frameColour);
    }
    EXPECT_FALSE(SaveScreenshot("main-window-indigo").empty());
}

TEST_F(MainFrameBarsTest, InFullScreenThePageTakesTheWholeWindowUnderSeeThroughBars) {
    ShowPage();
    // The flag comes before the event, because the bars ask IsFullScreen() for the insets while
    // they handle it.
    world->client->fullScreen = true;
    ASSERT_EQ(bars->OnFullScreenChanged(true), QXResult::Ok);
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native()));
    // The content area reaches the full height only once the insets are zero and the new layout
    // has run.
    ASSERT_TRUE(RunUntil([&] { return AllocationOf(frame->ContentArea()).height == height; }));
    EXPECT_EQ(AllocationOf(frame->ContentArea()).y, 0);
    // 230 / 255 is about 0.902. GTK 3 keeps a widget's opacity in steps of 1/255, so the value
    // comes back exactly and needs no tolerance.
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bars->NavigationBar().Widget()), 230 / 255.0);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bars->Toolbar().Widget()), 230 / 255.0);
    EXPECT_FALSE(SaveScreenshot("main-window-full-screen").empty());

    world->client->fullScreen = false;
    ASSERT_EQ(bars->OnFullScreenChanged(false), QXResult::Ok);
    const int top = bars->NavigationBar().GetBarHeight();
    // The content area starting at the navigation bar's height again shows that the insets came
    // back.
    ASSERT_TRUE(RunUntil([&] { return AllocationOf(frame->ContentArea()).y == top; }));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bars->NavigationBar().Widget()), 1.0);
}

// Which window a click at (x, y) of the main window lands in: outside full
// screen the bars' empty parts and the caption let it through to the main
// window (which drags and resizes itself there), their buttons take it; in
// full screen the bars take every click over the page.
TEST_F(MainFrameBarsTest, ClicksGoThroughTheBarsEmptyPartsOnlyOutsideFullScreen) {
    const auto view = ShowPage();
    ASSERT_EQ(world->views->SetCaption(view, L"Summer walks"), QXResult::Ok);
    GtkWidget* window = GTK_WIDGET(frame->Native());
    // The main window listens for clicks, as it does to drag itself.
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    // The first widget a press is given to, and the window it landed in.
    struct Landing {
        GtkWidget* widget = nullptr;
        GdkWindow* window = nullptr;
    } landed;
    const guint signal = g_signal_lookup("button-press-event", GTK_TYPE_WIDGET);
    // An emission hook hears the signal on whichever widget it is emitted, so the test needs no
    // handler on each candidate. The callback is a plain function and captures nothing, which is
    // why the result goes through the data pointer.
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer out) -> gboolean {
            auto* landing = static_cast<Landing*>(out);
            // GTK offers a press to the widget it landed on and then to its parents until one
            // handles it, and each offer calls the hook. Only the first is kept. Value 0 is the
            // widget and value 1 the event, hence the check for two.
            if (!landing->widget && count >= 2) {
                landing->widget = GTK_WIDGET(g_value_get_object(&values[0]));
                landing->window = static_cast<GdkEvent*>(g_value_get_boxed(&values[1]))->any.window;
            }
            // TRUE keeps the hook in place for the next click; FALSE would remove it after the
            // first.
            return TRUE;
        },
        &landed, nullptr);
    platform::testing::ScreenLock screen;
    auto clickAt = [&](int x, int y) {
        // Cleared before each click, or the wait below would be satisfied at once by the previous
        // result.
        landed = {};
        EXPECT_TRUE(shelltest::ClickInWindow(frame->Native(), x, y));
        EXPECT_TRUE(RunUntil([&] { return landed.widget != nullptr; }, std::chrono::seconds(20)));
        return landed.window;
    };
    const int top = bars->NavigationBar().GetBarHeight();
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    // A widget has its GdkWindow only once it is realized, so these are fetched after the page and
    // the bars are shown. They serve only to be compared with where a click landed.
    GdkWindow* main = gtk_widget_get_window(window);
    GdkWindow* navigation = gtk_widget_get_window(bars->NavigationBar().Widget());
    GdkWindow* toolbar = gtk_widget_get_window(bars->Toolbar().Widget());
    const int emptyX = width / 2 + 100; // right of the caption text, left of the buttons
    EXPECT_EQ(clickAt(emptyX, 8), main) << "the navigation bar's empty top";
    EXPECT_EQ(clickAt(300, top - 10), main) << "the caption";
    EXPECT_EQ(clickAt(width / 4, height - 8), main) << "the toolbar's empty part";
    // Landing neither in the main window nor in the toolbar's own means the button took the click
    // in a window of its own.
    GdkWindow* button = clickAt(8, height - 8);
    EXPECT_NE(button, main) << "a toolbar button";
    EXPECT_NE(button, toolbar);

    world->client->fullScreen = true;
    ASSERT_EQ(bars->OnFullScreenChanged(true), QXResult::Ok);
    // Lets the new layout and style take effect before the same two empty places are clicked
    // again.
    RunUntilIdle();
    EXPECT_EQ(clickAt(emptyX, 8), navigation);
    EXPECT_EQ(clickAt(width / 4, height - 8), toolbar);
    // The hook writes into a local of this test, so it must be gone before that local is.
    g_signal_remove_emission_hook(signal, hook);
}

} // namespace
