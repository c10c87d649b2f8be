/*
 * Runs the application bar service and the full-screen mode inside a real GTK window and checks
 * what shows: widget places, screen pixels, where clicks land and which requests are dropped. The
 * fixture registers a page with three toolbar sections, then makes the service with a clock that
 * the tests advance by hand. A test switches full screen or asks for the bars, steps the slide
 * through that clock and polls the main loop until the layout has caught up. Full screen lives in
 * two places, the fake client's flag and the call that announces the change, and the tests set the
 * flag first.
 */
#include "shell/win/QXWinMFCApplicationBarService.h"

#include "app/pages/QXAccountActions.h"
#include "app/pages/testing/PageTesting.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXMotionEvent.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/QXToolbar.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"
#include "platform/testing/PointerTesting.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/CaptionWnd.h"
#include "shell/win/FrameBackgroundDC.h"
#include "shell/win/FullScreenMode.h"
#include "shell/win/QXWinMFCHookInputService.h"
#include "shell/win/testing/ScreenClicks.h"
#include "shell/win/testing/SyntheticInput.h"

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
    // Builds a fresh model on each call from the item names of that index. A section without items
    // still gives a model, an empty one, and Ok; an index outside 0 to 2 is refused before it can
    // reach the array.
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override {
        if (index < 0 || index > 2)
            return QXResult::InvalidArgument;
        auto model = std::make_shared<QXToolbar>();
        for (const std::wstring& item : m_sections[index])
            (void)model->Add(item.c_str()); // Ok for any text
        toolbar = model;
        return QXResult::Ok;
    }

private:
    Sections m_sections;
};

// Gives each created view its own copy of the same sections and the same start address. The second
// argument of CreateView is ignored, so the view looks the same whatever is passed to ShowView
// with the name.
class SectionsBuilder final : public IQXViewBuilder {
public:
    SectionsBuilder(std::wstring url, Sections sections)
        : m_url(std::move(url)), m_sections(std::move(sections)) {}
    QXResult GetName(std::wstring& name) override {
        // ShowPage asks for the view by this name, so the two strings have to stay equal.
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

// Leaves out the alpha value, because the result is compared with pixels read from the screen,
// which carry red, green and blue.
Rgb RoleColour(int role) {
    std::shared_ptr<IQXThemeService> theme;
    EXPECT_EQ(GetThemeService(theme), QXResult::Ok);
    std::uint8_t a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(theme->GetColorForRole(role, a, r, g, b), QXResult::Ok);
    return {r, g, b};
}

// The position is relative to the GDK window the widget is placed in, not necessarily to the
// top-level window; PlaceInWindow is for comparing places across widgets.
GtkAllocation AllocationOf(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    return a;
}

// A widget's place in its top-level window.
GtkAllocation PlaceInWindow(GtkWidget* widget) {
    GtkAllocation a = AllocationOf(widget);
    int x = 0, y = 0;
    // GTK refuses the translation when the widgets are not realized or share no ancestor. The
    // position would then stay at 0, 0 and could pass for a real one, hence the check.
    EXPECT_TRUE(gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y));
    return {x, y, a.width, a.height};
}

// Counts the buttons of the section with this key. The result is -1 when the bar has no such
// section or the child is of another kind, which keeps that case apart from a section with 0
// buttons.
int ButtonCount(ApplicationBarWnd& bar, int key) {
    std::shared_ptr<ApplicationBarChildWnd> child;
    if (!bar.FindChild(key, child))
        return -1;
    auto section = std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child);
    return section ? section->GetActionToolbar().GetToolbarCtrl().GetButtonCount() : -1;
}

// Each test starts windowed, with the bars made and shown and the slide clock at 1000 ms. No page
// is shown yet; tests that need one call ShowPage.
class ApplicationBarServiceTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        const std::string page = platform::testing::WriteTextFile(
            user.Path(), "page/index.html",
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Summer walks</title>"
            "<style>html,body{margin:0;height:100%;background:#111417;color:#eceff1;font:24px sans-serif}"
            "h1{margin:0;padding:24px}</style></head><body><h1>Summer walks</h1></body></html>");
        ASSERT_EQ(world->views->RegisterViewBuilder(
                      std::make_shared<SectionsBuilder>(ToWide(platform::testing::FileUri(page)), sections)),
                  QXResult::Ok);
        // The actions are registered before the bars are made and before a page brings its toolbar
        // models, so the item names can be looked up when buttons are built.
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        for (std::shared_ptr<IQXAction> action : std::initializer_list<std::shared_ptr<IQXAction>>{
                 std::make_shared<QXActionNoAction>(), std::make_shared<QXActionPreviousView>(),
                 std::make_shared<QXActionReturnRootView>(), std::make_shared<QXActionShowSettingView>(),
                 std::make_shared<QXActionSetFullScreen>(), std::make_shared<QXActionRefreshView>()})
            ASSERT_EQ(actions->RegisterAction(action), QXResult::Ok);
        // Set before the bars start, so that their first layout is the windowed one, with the view
        // between them.
        world->client->fullScreen = false;
        // Counts its reads as well as giving the time. StepAfter uses the count to learn that a
        // step of the slide has run with the new time.
        bars = std::make_shared<QXWinMFCApplicationBarService>(frame, [this] {
            ++clockReads;
            return now;
        });
        ASSERT_EQ(bars->Initialize(), QXResult::Ok);
        ASSERT_EQ(bars->OnApplicationStarted(), QXResult::Ok);
    }
    // The service goes before the fixture's window, because it shares ownership of the frame and
    // has its bars placed in it. The shared frame background is released in between, so that
    // nothing of this test's window carries over to the next one.
    void TearDown() override {
        EXPECT_EQ(bars->Terminate(), QXResult::Ok);
        bars->DestroyBarWindows();
        bars.reset();
        GetFrameBackgroundDC().Release();
        PageFixture::TearDown();
    }

    // Shows the page and waits until it is drawn.
    std::shared_ptr<IQXView> ShowPage() {
        EXPECT_EQ(world->views->ShowView(L"Sections", L""), QXResult::Ok);
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto browser = std::dynamic_pointer_cast<IQXBrowser>(view);
        // The cast is tested first, so a view that is not a browser fails here instead of being
        // dereferenced. Loading runs on the main loop, and the idle run after it lets the layout
        // that the new page caused finish.
        EXPECT_TRUE(browser && WaitForDocument(*browser, L"index.html"));
        RunUntilIdle();
        return view;
    }

    // Waits until the window shows `colour` at (x, y).
    bool WaitForPixel(int x, int y, const Rgb& colour) {
        // Held for the whole wait, since the pixel comes from the real screen, where another
        // window could cover the place being read.
        platform::testing::ScreenLock screen;
        Rgb seen;
        // Painting happens some time after the change that asks for it, so the pixel is read again
        // and again. The tolerance of 2 allows for small rounding differences between the theme's
        // colour and the one on the screen.
        const bool shown = RunUntil(
            [&] {
                return platform::testing::ReadScreenPixel(GTK_WIDGET(frame->Native()), x, y, seen) &&
                       platform::testing::Near(seen, colour, 2);
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(shown) << "at " << x << "," << y << " seen rgb(" << int(seen.red) << ","
                           << int(seen.green) << "," << int(seen.blue) << ") wanted rgb(" << int(colour.red)
                           << "," << int(colour.green) << "," << int(colour.blue) << ")";
        return shown;
    }

    // Switches the (fake) main window's full screen as the window does.
    void SetFullScreen(bool on) {
        // The flag changes before the bars are told, so that code asking the client during the
        // notification already gets the new state.
        world->client->fullScreen = on;
        ASSERT_EQ(bars->OnFullScreenChanged(on), QXResult::Ok);
    }

    // Moves the slide clock on by `ms` and waits until a step of the slide
    // has read it.
    void StepAfter(std::uint32_t ms) {
        // The time moves before the count is taken, and no step can run in between because both
        // happen on the UI thread. A later read therefore sees the new time. The wait also ends
        // when no slide is running, since then nothing would read the clock again. StepAfter(0)
        // waits for a step without letting slide time pass.
        now += ms;
        const int reads = clockReads;
        ASSERT_TRUE(
            RunUntil([&] { return clockReads > reads || !bars->IsSliding(); }, std::chrono::seconds(20)));
    }

    // How many rows of each bar show in the window.
    int NavigationRows() { return Rows(bars->NavigationBar()->Widget()); }
    int ToolbarRows() { return Rows(bars->Toolbar()->Widget()); }
    // Visibility is asked first because a hidden widget can keep the allocation it had when it was
    // last shown. A hidden bar thus counts as 0 rows rather than its old height.
    static int Rows(GtkWidget* bar) { return gtk_widget_get_visible(bar) ? PlaceInWindow(bar).height : 0; }
    int WindowHeight() { return gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native())); }

    // One, none and two items for the keys 0, 1 and 2. The toolbar is expected to show 1, 1 and 2
    // buttons for them, as the empty section gets a placeholder.
    Sections sections{{{L"RefreshView"}, {}, {L"ShowSettingView", L"SetFullScreen"}}};
    std::uint32_t now = 1000;
    int clockReads = 0;
    std::shared_ptr<QXWinMFCApplicationBarService> bars;
};

TEST_F(ApplicationBarServiceTest, TheBarsStandAboveAndBelowTheShownPageWhichGetsTheAreaBetween) {
    const auto view = ShowPage();
    ASSERT_EQ(world->views->SetCaption(view, L"Summer walks along the northern coast"), QXResult::Ok);
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(frame->Native()));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native()));
    const int top = bars->NavigationBar()->GetBarHeight();
    const int bottom = bars->Toolbar()->GetBarHeight();
    // Layout settles on the main loop, so the size is awaited before anything else is measured. In
    // a window 600 high with bars of 80 and 48, for example, the page has to become 600 - 80 - 48
    // = 472 high.
    ASSERT_TRUE(RunUntil([&] {
        const GtkAllocation page = AllocationOf(frame->ActivePage());
        return page.y == 0 && page.height == height - top - bottom;
    })) << "the page between the bars";
    // The page itself sits at 0 within its area, so the offset below the navigation bar has to
    // come from the content area, measured here in window coordinates.
    const GtkAllocation content = PlaceInWindow(frame->ContentArea());
    EXPECT_EQ(content.y, top);
    EXPECT_EQ(content.height, height - top - bottom);
    const GtkAllocation navigation = PlaceInWindow(bars->NavigationBar()->Widget());
    EXPECT_EQ(navigation.y, 0);
    EXPECT_EQ(navigation.width, width);
    EXPECT_EQ(navigation.height, top);
    const GtkAllocation toolbar = PlaceInWindow(bars->Toolbar()->Widget());
    EXPECT_EQ(toolbar.y, height - bottom);
    EXPECT_EQ(toolbar.width, width);
    EXPECT_EQ(toolbar.height, bottom);

    // The navigation bar: back at the left, the caption, home and settings
    // at the right, and the windowed state's caption buttons above them.
    EXPECT_EQ(ButtonCount(*bars->NavigationBar(), 0), 1);
    EXPECT_EQ(ButtonCount(*bars->NavigationBar(), 2), 2);
    EXPECT_EQ(bars->NavigationBar()->GetCurrentCaptionSet(), 0);
    EXPECT_EQ(bars->NavigationBar()->GetCaptionWnd()->GetText(), L"Summer walks along the northern coast");
    // The toolbar: the page's three sections, the empty one holding the
    // place with "NoAction".
    EXPECT_EQ(ButtonCount(*bars->Toolbar(), 0), 1);
    EXPECT_EQ(ButtonCount(*bars->Toolbar(), 1), 1);
    EXPECT_EQ(ButtonCount(*bars->Toolbar(), 2), 2);
    EXPECT_FALSE(SaveScreenshot("main-window").empty());
}

TEST_F(ApplicationBarServiceTest, TheFrameAndItsBarsTakeTheColourOfTheThemeSetting) {
    ShowPage();
    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    const int top = bars->NavigationBar()->GetBarHeight();
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native()));
    for (const wchar_t* hue : {L"Cyan", L"DeepOrange", L"Indigo"}) {
        SCOPED_TRACE(ToUTF8(hue));
        ASSERT_EQ(theme->SetColorSetting(hue), QXResult::Ok);
        // Read after the setting was applied, since before it the role would still give the
        // previous hue. The test calls no handler of the bars, so the new colour has to reach them
        // from the theme service.
        const Rgb frameColour = RoleColour(2);
        // An empty place of each bar, and the window's own background.
        WaitForPixel(400, top / 2, frameColour);
        WaitForPixel(400, height - 2, frameColour);
    }
    EXPECT_FALSE(SaveScreenshot("main-window-indigo").empty());
}

TEST_F(ApplicationBarServiceTest, InFullScreenThePageTakesTheWholeWindowUnderSeeThroughBars) {
    ShowPage();
    SetFullScreen(true);
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(frame->Native()));
    // The content area has to reach the window's full height, which shows that the bars no longer
    // take room from it even though they are still visible.
    ASSERT_TRUE(RunUntil([&] { return AllocationOf(frame->ContentArea()).height == height; }));
    EXPECT_EQ(AllocationOf(frame->ContentArea()).y, 0);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bars->NavigationBar()->Widget()), 230 / 255.0);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bars->Toolbar()->Widget()), 230 / 255.0);
    EXPECT_FALSE(SaveScreenshot("main-window-full-screen").empty());

    SetFullScreen(false);
    const int top = bars->NavigationBar()->GetBarHeight();
    // The area moving back below the navigation bar marks the end of the windowed layout; the
    // opacity is read after that.
    ASSERT_TRUE(RunUntil([&] { return AllocationOf(frame->ContentArea()).y == top; }));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(bars->NavigationBar()->Widget()), 1.0);
}

// Which window a click at (x, y) of the main window lands in: outside full
// screen the bars' empty parts and the caption let it through to the main
// window (which drags and resizes itself there), their buttons take it; in
// full screen the bars take every click over the page.
TEST_F(ApplicationBarServiceTest, ClicksGoThroughTheBarsEmptyPartsOnlyOutsideFullScreen) {
    platform::testing::ParkedPointer parked;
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
    // An emission hook sees the signal for all widgets, so the test need not know beforehand which
    // widget a click will reach.
    const guint signal = g_signal_lookup("button-press-event", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer out) -> gboolean {
            auto* landing = static_cast<Landing*>(out);
            // A press travels from the widget it hit up through its parents and emits the signal
            // again on the way. Keeping the first one keeps the widget that was hit, and later
            // emissions of the same press are ignored.
            if (!landing->widget && count >= 2) {
                landing->widget = GTK_WIDGET(g_value_get_object(&values[0]));
                landing->window = static_cast<GdkEvent*>(g_value_get_boxed(&values[1]))->any.window;
            }
            // Keeps the hook installed. Returning FALSE would remove it after the first press, and
            // the following clicks would wait in vain.
            return TRUE;
        },
        &landed, nullptr);
    platform::testing::ScreenLock screen;
    auto clickAt = [&](int x, int y) {
        // Cleared before each click; otherwise the widget of the click before would end the wait
        // at once and its window would be returned.
        landed = {};
        EXPECT_TRUE(shelltest::ClickInWindow(frame->Native(), x, y));
        EXPECT_TRUE(RunUntil([&] { return landed.widget != nullptr; }, std::chrono::seconds(20)));
        return landed.window;
    };
    const int top = bars->NavigationBar()->GetBarHeight();
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    GdkWindow* main = gtk_widget_get_window(window);
    // For a widget without a GDK window of its own, GTK returns the window of its parent. The
    // comparisons below thus depend on each bar having its own window, distinct from the main one.
    GdkWindow* navigation = gtk_widget_get_window(bars->NavigationBar()->Widget());
    GdkWindow* toolbar = gtk_widget_get_window(bars->Toolbar()->Widget());
    const int emptyX = width / 2 + 100; // right of the caption text, left of the buttons
    EXPECT_EQ(clickAt(emptyX, 8), main) << "the navigation bar's empty top";
    EXPECT_EQ(clickAt(300, top - 10), main) << "the caption";
    EXPECT_EQ(clickAt(width / 4, height - 8), main) << "the toolbar's empty part";
    // Near the left end of the toolbar, where the first section's button stands. The button takes
    // the press in a window of its own, so the landing is neither the main window nor the
    // toolbar's.
    GdkWindow* button = clickAt(8, height - 8);
    EXPECT_NE(button, main) << "a toolbar button";
    EXPECT_NE(button, toolbar);

    SetFullScreen(true);
    // Lets the change of how the bars take input reach the windows before the next click is sent.
    RunUntilIdle();
    EXPECT_EQ(clickAt(emptyX, 8), navigation);
    EXPECT_EQ(clickAt(width / 4, height - 8), toolbar);
    // The hook holds the address of a local variable, so it has to go before the test returns.
    g_signal_remove_emission_hook(signal, hook);
}

// Records what EQXToolbar listeners are told.
class VisibilityLog final : public EQXToolbar {
public:
    QXResult OnToolbarVisibilityChanged(bool visible) override {
        told.push_back(visible);
        return QXResult::Ok;
    }
    std::vector<bool> told;
};

// In full screen the bars slide: out with an exponential ease-out over
// 0.2 s, in with a cubic ease-out over 0.3 s, on the slide clock. The first
// step only starts the slide. A request while a slide runs is dropped, and
// sliding bars keep the background of their resting place.
TEST_F(ApplicationBarServiceTest, InFullScreenTheBarsSlideOutAndInOnTheSlideClock) {
    ShowPage();
    SetFullScreen(true);
    RunUntilIdle();
    auto log = std::make_shared<VisibilityLog>();
    ASSERT_EQ(AddEventListener<EQXToolbar>(log), QXResult::Ok);
    const int top = bars->NavigationBar()->GetBarHeight();
    const int bottom = bars->Toolbar()->GetBarHeight();
    const int height = WindowHeight();
    ASSERT_TRUE(RunUntil([&] { return AllocationOf(frame->ContentArea()).height == height; }))
        << "the page under the bars";

    // The time counts from the step before, not from the start of the slide. The progress is the
    // share still to go, so it falls from 1 to 0 in both directions.
    struct Instant {
        std::uint32_t afterMs;
        float progress;
    };
    struct Slide {
        bool show;
        std::vector<Instant> instants;
    };
    // Both middle entries lie at half time. Sliding out, 100 of 200 ms leaves 2^-5 = 0.03125;
    // sliding in, 150 of 300 ms leaves 0.5^3 = 0.125. The 200 ms wait before hiding is not part of
    // these times, because the slide counts from its first step and StepAfter(0) simply waits for
    // that step to come.
    const Slide slides[] = {
        {false, {{0, 1.0f}, {100, 0.03125f}, {100, 0.0f}}}, // 1 - (1 - 2^(-10 * 0.5))
        {true, {{0, 1.0f}, {150, 0.125f}, {150, 0.0f}}},    // 1 - (1 - 0.5^3)
    };
    for (const Slide& slide : slides) {
        SCOPED_TRACE(slide.show ? "in" : "out");
        ASSERT_EQ(bars->SetVisible(slide.show), QXResult::Ok);
        // Starts as the opposite of the expected value, so that a call which writes nothing fails
        // the comparison.
        bool visible = !slide.show;
        ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
        EXPECT_EQ(visible, slide.show) << "the target changes at the start";
        EXPECT_FLOAT_EQ(bars->GetProgress(), 1.0f);
        EXPECT_FALSE(bars->NavigationBar()->FrozenBackground().IsEmpty());
        EXPECT_FALSE(bars->Toolbar()->FrozenBackground().IsEmpty());
        // The opposite request is answered with Ok although it is dropped, so the target has to be
        // read back to see that it had no effect.
        ASSERT_EQ(bars->SetVisible(!slide.show), QXResult::Ok);
        ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
        EXPECT_EQ(visible, slide.show) << "dropped while sliding";
        for (const Instant& instant : slide.instants) {
            SCOPED_TRACE(instant.afterMs);
            StepAfter(instant.afterMs);
            EXPECT_FLOAT_EQ(bars->GetProgress(), instant.progress);
            // Each bar shows the rows it has slid in, clipped at the window's edge.
            const int topShift = static_cast<int>(top * instant.progress);
            const int bottomShift = static_cast<int>(bottom * instant.progress);
            // The shift is cut to whole pixels first and the rows follow from it. For a bar of 50
            // at progress 0.125 the shift is 6.25, cut to 6: sliding in shows 50 - 6 = 44 rows,
            // whereas cutting 50 * 0.875 directly would give 43. Sliding out, the rows left are
            // the shift itself, 1 for 50 * 0.03125.
            const int topRows = slide.show ? top - topShift : topShift;
            const int bottomRows = slide.show ? bottom - bottomShift : bottomShift;
            EXPECT_TRUE(RunUntil([&] { return NavigationRows() == topRows && ToolbarRows() == bottomRows; }))
                << NavigationRows() << " and " << ToolbarRows() << " rows, wanted " << topRows << " and "
                << bottomRows;
            if (instant.progress > 0.0f && instant.progress < 1.0f) {
                EXPECT_FALSE(SaveScreenshot(slide.show ? "bars-sliding-in" : "bars-sliding-out").empty());
            }
        }
        EXPECT_FALSE(bars->IsSliding());
        EXPECT_TRUE(bars->NavigationBar()->FrozenBackground().IsEmpty());
        EXPECT_TRUE(bars->Toolbar()->FrozenBackground().IsEmpty());
        EXPECT_EQ(AllocationOf(frame->ContentArea()).height, height) << "the page stays under the bars";
    }
    // One entry for each slide. The two dropped requests told the listeners nothing, or there
    // would be more entries.
    EXPECT_EQ(log->told, (std::vector<bool>{false, true}));
    EXPECT_EQ(RemoveEventListener<EQXToolbar>(log), QXResult::Ok);
}

// Leaving full screen while the bars slide (either way) and asking for them
// brings both back at once, with the page between them again.
TEST_F(ApplicationBarServiceTest, LeavingFullScreenDuringASlideLeavesBothBarsShown) {
    ShowPage();
    for (const bool showing : {false, true}) {
        SCOPED_TRACE(showing ? "sliding in" : "sliding out");
        SetFullScreen(true);
        // The bars can slide in only after they have been hidden. The jump of 1000 ms is well past
        // the 200 ms of the slide out, so a single step finishes it.
        if (showing) {
            ASSERT_EQ(bars->SetVisible(false), QXResult::Ok);
            StepAfter(0);
            StepAfter(1000);
            ASSERT_FALSE(bars->IsSliding());
        }
        ASSERT_EQ(bars->SetVisible(showing), QXResult::Ok);
        StepAfter(0);
        // 50 ms is a quarter of the way out, with about 0.18 still to go, or a sixth of the way
        // in, with about 0.58 to go. Either way the slide is still running when full screen ends.
        StepAfter(50);
        ASSERT_TRUE(bars->IsSliding());
        SetFullScreen(false);
        // Outside full screen a request takes effect at once and is not dropped for a running
        // slide, which is why this one counts even in the middle of the slide out.
        ASSERT_EQ(bars->SetVisible(true), QXResult::Ok);
        // A slide still running ends at its next step.
        ASSERT_TRUE(RunUntil([&] { return !bars->IsSliding(); }));
        bool visible = false;
        ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
        EXPECT_TRUE(visible);
        EXPECT_FLOAT_EQ(bars->GetProgress(), 0.0f);
        const int top = bars->NavigationBar()->GetBarHeight();
        const int bottom = bars->Toolbar()->GetBarHeight();
        const int height = WindowHeight();
        EXPECT_TRUE(RunUntil([&] {
            return NavigationRows() == top && ToolbarRows() == bottom &&
                   PlaceInWindow(frame->ContentArea()).y == top &&
                   AllocationOf(frame->ContentArea()).height == height - top - bottom;
        }));
    }
    EXPECT_FALSE(SaveScreenshot("bars-after-full-screen").empty());
}

// Outside full screen hiding and showing take effect at once: hidden bars
// leave the page the whole window.
TEST_F(ApplicationBarServiceTest, OutsideFullScreenTheBarsHideAndShowAtOnce) {
    ShowPage();
    const int height = WindowHeight();
    ASSERT_EQ(bars->SetVisible(false), QXResult::Ok);
    EXPECT_FALSE(bars->IsSliding());
    EXPECT_FLOAT_EQ(bars->GetProgress(), 0.0f);
    // No slide steps are needed here, but the new sizes still arrive through the main loop, so
    // they are awaited.
    EXPECT_TRUE(RunUntil([&] {
        return NavigationRows() == 0 && ToolbarRows() == 0 && PlaceInWindow(frame->ContentArea()).y == 0 &&
               AllocationOf(frame->ContentArea()).height == height;
    }));
    EXPECT_FALSE(SaveScreenshot("bars-hidden").empty());
    ASSERT_EQ(bars->SetVisible(true), QXResult::Ok);
    const int top = bars->NavigationBar()->GetBarHeight();
    const int bottom = bars->Toolbar()->GetBarHeight();
    EXPECT_TRUE(RunUntil([&] {
        return NavigationRows() == top && ToolbarRows() == bottom &&
               AllocationOf(frame->ContentArea()).height == height - top - bottom;
    }));
}

// A right click toggles the bars, in full screen only; other buttons and
// presses do nothing, and the click is never taken from other listeners.
TEST_F(ApplicationBarServiceTest, ARightClickTogglesTheBarsInFullScreen) {
    struct Case {
        bool fullScreen;
        int action;
        int button;
        bool hides;
    };
    const Case cases[] = {
        {true, kQXMotionReleased, kQXMotionRightButton, true},
        {true, kQXMotionPressed, kQXMotionRightButton, false},
        {true, kQXMotionReleased, kQXMotionLeftButton, false},
        {false, kQXMotionReleased, kQXMotionRightButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fullScreen << " " << c.action << " " << c.button);
        SetFullScreen(c.fullScreen);
        bool handled = false;
        ASSERT_EQ(
            bars->OnMotion(std::make_shared<QXMotionEvent>(QXPoint{40, 40}, c.action, c.button), handled),
            QXResult::Ok);
        EXPECT_FALSE(handled);
        bool visible = false;
        ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
        // A request changes the reported target at once, so the result of the click can be read
        // without stepping the slide.
        EXPECT_EQ(visible, !c.hides);
        // The first case leaves a slide out pending. Leaving full screen and asking for the bars
        // ends it; without this the next case would start with hidden bars and a slide that
        // swallows requests.
        SetFullScreen(false);
        ASSERT_EQ(bars->SetVisible(true), QXResult::Ok);
    }
}

// Only sections of the toolbar take models, in key order.
TEST_F(ApplicationBarServiceTest, SetToolbarsRefusesNullModelsAndUnknownSections) {
    auto model = std::make_shared<QXToolbar>();
    ASSERT_EQ(model->Add(L"RefreshView"), QXResult::Ok);
    // The entries are taken in key order, so section 0 has its model before the null one for key 1
    // is refused. The button count below shows that the earlier entry stays.
    EXPECT_EQ(bars->SetToolbars({{0, model}, {1, nullptr}}), QXResult::NullArgument);
    EXPECT_EQ(ButtonCount(*bars->Toolbar(), 0), 1) << "handed over before the refusal";
    EXPECT_EQ(bars->SetToolbars({{2, model}, {7, model}}), QXResult::NotAvailable);
    // Starts at -1, so the 0 for an unknown bar must have been written by the call.
    int height = -1;
    EXPECT_EQ(bars->GetBarHeight(2, height), QXResult::Ok);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(bars->GetBarHeight(0, height), QXResult::Ok);
    EXPECT_GT(height, 0);
}

// A touch event of `type` at (xRoot, yRoot) handed to the full-screen edges.
void Touch(FullScreenMode& mode, GdkEventType type, int xRoot, int yRoot) {
    GdkEvent* event = gdk_event_new(type);
    // The pointer is just a token that tells touches apart and is not followed here. The same
    // value in begin, update and end makes the three events one swipe.
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>(std::uintptr_t{7});
    event->touch.x_root = xRoot;
    event->touch.y_root = yRoot;
    // Starts as true, so the mode has to clear it itself to let the touch through.
    bool handled = true;
    EXPECT_EQ(mode.OnHookInputMouse({event, type}, handled), QXResult::Ok);
    EXPECT_FALSE(handled) << "the touch still reaches the window";
    gdk_event_free(event);
}

// Full screen through the window's own switch: the window covers its monitor
// and the bars slide away; the pointer at the top edge brings them back; a
// swipe in from the bottom edge hides them again; leaving full screen in the
// middle of that slide puts the window back where it was with both bars
// shown and the page between them.
TEST_F(ApplicationBarServiceTest, FullScreenCoversTheMonitorAndLeavingItRestoresTheWindowAndBars) {
    platform::testing::ParkedPointer parked;
    ShowPage();
    auto mode = std::make_shared<FullScreenMode>(
        frame, [this]() -> std::shared_ptr<IQXApplicationBarService> { return bars; });
    GtkWindow* window = frame->Native();
    // A place away from the origin, so that coming back to it later differs from staying at the
    // corner of the monitor. The window manager moves the window in its own time, hence the wait.
    gtk_window_move(window, 60, 40);
    int x = 0, y = 0;
    ASSERT_TRUE(RunUntil([&] {
        gtk_window_get_position(window, &x, &y);
        return x == 60 && y == 40;
    }));
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    const GdkRectangle monitor = MonitorOfWindow(window);
    // If the window were already as wide as the monitor, the check that it covers the monitor
    // would hold before the switch.
    ASSERT_GT(monitor.width, width);

    world->client->fullScreen = true;
    mode->SetFullScreen(true);
    EXPECT_TRUE(mode->IsFullScreen());
    EXPECT_TRUE(RunUntil([&] {
        return gtk_widget_get_allocated_width(GTK_WIDGET(window)) == monitor.width &&
               WindowHeight() == monitor.height;
    })) << "the window covers its monitor";
    bool visible = true;
    ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
    EXPECT_FALSE(visible);
    // The first step starts the slide and the next one, a full 200 ms later, ends it with the bars
    // hidden. The same pattern with 300 ms finishes the slide in further down.
    StepAfter(0);
    StepAfter(200);
    EXPECT_FALSE(bars->IsSliding());
    EXPECT_TRUE(RunUntil([&] {
        return NavigationRows() == 0 && ToolbarRows() == 0 &&
               AllocationOf(frame->ContentArea()).height == monitor.height;
    })) << "the page takes the whole monitor";
    EXPECT_FALSE(SaveScreenshot("full-screen-bars-hidden").empty());

    // The real pointer at the top edge shows the bars.
    {
        auto hooks = std::make_shared<QXWinMFCHookInputService>();
        ASSERT_EQ(hooks->Initialize(), QXResult::Ok);
        platform::testing::ScreenLock screen;
        // Begins in the middle, so that the next move really travels to the edge even if the
        // pointer had already been resting there.
        EXPECT_TRUE(shelltest::MovePointerInWindow(window, monitor.width / 2, monitor.height / 2));
        RunUntilIdle();
        EXPECT_TRUE(shelltest::MovePointerInWindow(window, monitor.width / 2, 2));
        // Waits for the target, which turns true when the slide begins; the steps after this block
        // carry the bars in.
        EXPECT_TRUE(RunUntil([&] { return bars->IsVisible(visible) == QXResult::Ok && visible; },
                             std::chrono::seconds(20)));
        (void)hooks->OnApplicationDestroying(); // Ok always
        (void)hooks->Terminate();               // its one listener goes
    }
    ASSERT_TRUE(visible);
    StepAfter(0);
    StepAfter(300);
    const int top = bars->NavigationBar()->GetBarHeight();
    const int bottom = bars->Toolbar()->GetBarHeight();
    EXPECT_TRUE(RunUntil([&] { return NavigationRows() == top && ToolbarRows() == bottom; }));
    EXPECT_FALSE(SaveScreenshot("full-screen-bars-shown").empty());
    // A pointer in the middle asks for nothing.
    {
        platform::testing::ScreenLock screen;
        EXPECT_TRUE(shelltest::MovePointerInWindow(window, monitor.width / 2, monitor.height / 2));
        RunUntilIdle();
    }
    EXPECT_FALSE(bars->IsSliding());

    // A swipe up from the bottom edge hides them.
    Touch(*mode, GDK_TOUCH_BEGIN, monitor.x + 300, monitor.y + monitor.height - 2);
    // From 2 to 60 pixels above the bottom edge, an upward swipe of 58 pixels. The bars are asked
    // to hide during the movement, before the finger is lifted. The monitor's origin is added
    // because touches carry root coordinates.
    Touch(*mode, GDK_TOUCH_UPDATE, monitor.x + 300, monitor.y + monitor.height - 60);
    ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
    EXPECT_FALSE(visible);
    Touch(*mode, GDK_TOUCH_END, monitor.x + 300, monitor.y + monitor.height - 60);
    StepAfter(0);
    StepAfter(50);
    ASSERT_TRUE(bars->IsSliding());

    // Leaving full screen in the middle of the slide.
    world->client->fullScreen = false;
    // Nothing here asks for the bars, so the switch by itself has to bring them back, although a
    // slide that hides them is still running.
    mode->SetFullScreen(false);
    EXPECT_FALSE(mode->IsFullScreen());
    EXPECT_TRUE(RunUntil([&] {
        int w = 0, h = 0;
        gtk_window_get_position(window, &x, &y);
        gtk_window_get_size(window, &w, &h);
        return x == 60 && y == 40 && w == width && h == height;
    })) << "the window is back where it was";
    ASSERT_TRUE(RunUntil([&] { return !bars->IsSliding(); }));
    ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
    EXPECT_TRUE(visible);
    const int windowHeight = height;
    EXPECT_TRUE(RunUntil([&] {
        const int shownTop = bars->NavigationBar()->GetBarHeight();
        const int shownBottom = bars->Toolbar()->GetBarHeight();
        return NavigationRows() == shownTop && ToolbarRows() == shownBottom &&
               PlaceInWindow(frame->ContentArea()).y == shownTop &&
               AllocationOf(frame->ContentArea()).height == windowHeight - shownTop - shownBottom;
    })) << "both bars with the page between them";
    EXPECT_FALSE(SaveScreenshot("full-screen-left").empty());
}

// Every switch tells the listeners, also one that changes nothing.
TEST_F(ApplicationBarServiceTest, EveryFullScreenSwitchIsToldEvenWithoutAChange) {
    // Counts the notices by recording the state each one carries, so repeated switches stay
    // visible in the result.
    struct Told final : EQXApplicationClient {
        QXResult OnFullScreenChanged(bool on) override {
            seen.push_back(on);
            return QXResult::Ok;
        }
        QXResult OnClientLayoutChanged() override { return QXResult::Ok; }
        QXResult OnDisplayOrientationChanged(QXDisplayOrientation) override { return QXResult::Ok; }
        std::vector<bool> seen;
    };
    auto told = std::make_shared<Told>();
    ASSERT_EQ(AddEventListener<EQXApplicationClient>(told), QXResult::Ok);
    auto mode = std::make_shared<FullScreenMode>(
        frame, [this]() -> std::shared_ptr<IQXApplicationBarService> { return bars; });
    world->client->fullScreen = true;
    mode->SetFullScreen(true);
    const GdkRectangle saved = mode->SavedRectangle();
    const GdkRectangle monitor = MonitorOfWindow(frame->Native());
    // The window has to be as wide as the monitor before the second switch. Only then would saving
    // the rectangle again give another width and show up in the comparison below.
    ASSERT_TRUE(RunUntil(
        [&] { return gtk_widget_get_allocated_width(GTK_WIDGET(frame->Native())) == monitor.width; }));
    mode->SetFullScreen(true);
    EXPECT_EQ(mode->SavedRectangle().width, saved.width) << "entered once";
    world->client->fullScreen = false;
    mode->SetFullScreen(false);
    mode->SetFullScreen(false);
    EXPECT_EQ(told->seen, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(RemoveEventListener<EQXApplicationClient>(told), QXResult::Ok);
}

} // namespace

// A change of the monitors in full screen: the window covers its monitor as
// it is now and the edges are that monitor's; outside full screen a change
// moves nothing.
TEST_F(ApplicationBarServiceTest, FullScreenFollowsAChangeOfTheMonitors) {
    ShowPage();
    GtkWindow* window = frame->Native();
    const GdkRectangle real = MonitorOfWindow(window);
    // The mode gets this rectangle through a callback that holds a reference to it, so assigning a
    // new value stands for a change of the monitors. The mode learns of it when OnDisplayChange is
    // called.
    GdkRectangle current = real;
    auto mode = std::make_shared<FullScreenMode>(
        frame, [this]() -> std::shared_ptr<IQXApplicationBarService> { return bars; },
        [&current](GtkWindow*) { return current; });
    // Compares position, window size and the height of the content area, so a window that was
    // resized but not moved, or a page that did not follow, does not count as covering.
    const auto covers = [&](const GdkRectangle& monitor) {
        return RunUntil([&] {
            int x = 0, y = 0;
            gtk_window_get_position(window, &x, &y);
            return x == monitor.x && y == monitor.y &&
                   gtk_widget_get_allocated_width(GTK_WIDGET(window)) == monitor.width &&
                   WindowHeight() == monitor.height &&
                   AllocationOf(frame->ContentArea()).height == monitor.height;
        });
    };
    world->client->fullScreen = true;
    mode->SetFullScreen(true);
    ASSERT_TRUE(covers(real));

    struct Change {
        const char* what;
        GdkRectangle monitor;
    };
    const Change changes[] = {
        {"the monitor became smaller", {0, 0, real.width - 200, real.height - 100}},
        {"its monitor went: another one", {120, 80, 640, 480}},
    };
    GdkRectangle before = real;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        current = c.monitor;
        mode->OnDisplayChange();
        EXPECT_TRUE(covers(c.monitor));
        // The edges have to move along with the monitor. If a monitor 1080 high at y 0 shrinks to
        // 980, row 978 becomes the bottom edge, while row 1078, the bottom edge before, has to
        // count as none.
        const FullScreenEdges& edges = mode->Edges();
        const int x = c.monitor.x + 10;
        EXPECT_EQ(edges.PointerEdge(x, c.monitor.y + 2), FullScreenEdges::kTop);
        EXPECT_EQ(edges.PointerEdge(x, c.monitor.y + c.monitor.height - 2), FullScreenEdges::kBottom);
        EXPECT_EQ(edges.PointerEdge(x, before.y + before.height - 2), FullScreenEdges::kNone)
            << "the bottom edge of the monitor before";
        before = c.monitor;
    }

    world->client->fullScreen = false;
    mode->SetFullScreen(false);
    const GdkRectangle saved = mode->SavedRectangle();
    int x = 0, y = 0;
    ASSERT_TRUE(RunUntil([&] {
        gtk_window_get_position(window, &x, &y);
        return x == saved.x && y == saved.y &&
               gtk_widget_get_allocated_width(GTK_WIDGET(window)) == saved.width;
    })) << "back where it was";
    RunUntilIdle();
    const int width = saved.width;
    // Clearly smaller than the restored window and at the origin, so following it by mistake would
    // change the place or the width.
    current = {0, 0, 300, 200};
    mode->OnDisplayChange();
    // Gives a move or resize the time to take effect; comparing right after the call could miss
    // one still on its way.
    RunUntilIdle();
    int afterX = 0, afterY = 0;
    gtk_window_get_position(window, &afterX, &afterY);
    EXPECT_EQ(afterX, x);
    EXPECT_EQ(afterY, y);
    EXPECT_EQ(gtk_widget_get_allocated_width(GTK_WIDGET(window)), width);
}
