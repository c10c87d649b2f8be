/*
 * Sends clicks through the X server to the main window and checks which motion events come out,
 * and whether such clicks show and hide the bars over a running slideshow. SetUp builds the
 * window, page and bars, then the input hooks, the motion source and two listeners: one logs
 * motions, the other watches for button releases. ClickAt ties them together by clicking, running
 * the main loop until the release is seen, and returning the logged motions. An empty result
 * therefore means that the click went through and made none.
 */
#include "shell/win/QXWinMFCApplicationBarService.h"
#include "shell/win/QXWinMFCHookInputService.h"
#include "shell/win/WinMFCApplicationMotionEvent.h"

#include "app/slideshow/QXPhotoSlideshowView.h"
#include "app/slideshow/testing/FakeAlbumLoader.h"
#include "app/slideshow/testing/LoopViewTesting.h"
#include "app/slideshow/testing/SlideshowFakes.h"
#include "app/slideshow/testing/SlideshowViewStack.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/QXToolbar.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/PointerTesting.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/FrameBackgroundDC.h"
#include "shell/win/FullScreenMode.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/MotionTesting.h"
#include "shell/win/testing/ScreenClicks.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using shell::testing::Motion;

// The main window with its bars over a page, the input hooks and the motion
// source of a started application, clicked through the X server as a real
// pointer clicks: the toolkit finds the widget under the pointer itself.
class MotionEventsInTheMainWindowTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        world = std::make_unique<shelltest::BarWorld>();
        frame = std::make_shared<platform::MainFrameWindow>("Glimmerbox", 800, 600);
        page = gtk_event_box_new();
        ASSERT_TRUE(frame->AddPage(page));
        frame->ShowPage(page);
        frame->SetActivePage(page);
        // Set before the bars are created, so they start out in the windowed state.
        world->client->fullScreen = false;
        bars = std::make_shared<QXWinMFCApplicationBarService>(frame);
        ASSERT_TRUE(bars->CreateBarWindows());
        ASSERT_EQ(bars->SetVisible(true), QXResult::Ok);
        // The toolbar with one (disabled) button in each of its sections.
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        // Registered before the sections below add a button by this action's name.
        ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionNoAction>()), QXResult::Ok);
        std::map<int, std::shared_ptr<IQXToolbar>> sections;
        for (int index = 0; index < 3; ++index) {
            auto section = std::make_shared<QXToolbar>();
            ASSERT_EQ(section->Add(L"NoAction"), QXResult::Ok);
            sections[index] = section;
        }
        ASSERT_EQ(bars->SetToolbars(sections), QXResult::Ok);
        ASSERT_EQ(bars->OnClientLayoutChanged(), QXResult::Ok);
        frame->Show();

        hooks = std::make_shared<QXWinMFCHookInputService>();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXWinMFCHookInputService>(hooks), QXResult::Ok);
        ASSERT_EQ(hooks->Initialize(), QXResult::Ok);
        source = std::make_shared<WinMFCApplicationMotionEvent>(frame);
        ASSERT_EQ(source->Register(), QXResult::Ok);
        ASSERT_EQ(AddEventListener<EQXApplicationMotion>(log), QXResult::Ok);
        ASSERT_EQ(AddEventListener<EQXWinMFCHookGetMessage>(releases), QXResult::Ok);
        // A click sent before the page is on screen could not land on it.
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(page); }));
        RunUntilIdle();
    }
    void TearDown() override {
        (void)hooks->OnApplicationDestroying(); // Ok always
        // The bars live in the frame's window, so they are destroyed while the frame still exists.
        bars->DestroyBarWindows();
        bars.reset();
        GetFrameBackgroundDC().Release();
        world.reset();
        frame.reset();
        GtkFixture::TearDown();
    }

    // Clicks the left button at (x, y) of the window and waits until the
    // release has gone through the hooks; the motions it made.
    std::vector<Motion> ClickAt(int x, int y) {
        // The log is shared by all clicks of a test; clearing it makes the result this click's
        // alone.
        log->motions.clear();
        // Reset before the click, or the release of the click before would end the wait at once.
        releases->seen = false;
        EXPECT_TRUE(shelltest::ClickInWindow(frame->Native(), x, y));
        // Only an EXPECT, since this method returns a value; after a timeout the motions logged so
        // far are still returned.
        EXPECT_TRUE(RunUntil([&] { return releases->seen; }, std::chrono::seconds(20)));
        return log->motions;
    }

    platform::testing::ParkedPointer parked; // before the window shows, after it goes
    std::unique_ptr<shelltest::BarWorld> world;
    std::shared_ptr<platform::MainFrameWindow> frame;
    GtkWidget* page = nullptr;
    std::shared_ptr<QXWinMFCApplicationBarService> bars;
    std::shared_ptr<QXWinMFCHookInputService> hooks;
    std::shared_ptr<WinMFCApplicationMotionEvent> source;
    std::shared_ptr<shell::testing::MotionLog> log = std::make_shared<shell::testing::MotionLog>();
    std::shared_ptr<shell::testing::EventWatch> releases =
        std::make_shared<shell::testing::EventWatch>(GDK_BUTTON_RELEASE);
};

TEST_F(MotionEventsInTheMainWindowTest, ClicksOnThePageMakeMotionsClicksOnTheBarsNone) {
    platform::testing::ScreenLock screen;
    GtkWidget* window = GTK_WIDGET(frame->Native());
    // The size the window really got, which a window manager may have made different from the one
    // asked for.
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    const int top = bars->NavigationBar()->GetBarHeight();
    int originX = 0, originY = 0;
    // ClickAt takes window coordinates, but the motions carry screen coordinates, so the origin is
    // added. With the window at (100, 50) and a size of 800 by 600, a click at (400, 300) is
    // expected as (500, 350).
    gdk_window_get_origin(gtk_widget_get_window(window), &originX, &originY);
    const QXPoint middle{originX + width / 2, originY + height / 2};
    // One click makes two motions at the same point, differing in their first number.
    EXPECT_EQ(ClickAt(width / 2, height / 2), (std::vector<Motion>{{0, 1, middle}, {1, 1, middle}}));
    EXPECT_TRUE(ClickAt(width / 4, top / 2).empty()) << "the navigation bar";
    // Eight pixels in from the lower left corner. The button there is disabled, and still the
    // click must not count as one on the page.
    EXPECT_TRUE(ClickAt(8, height - 8).empty()) << "a toolbar button";

    // In full screen the page lies under the bars, which take every click.
    world->client->fullScreen = true;
    // The client's flag and the bars are switched separately, so both have to be told before
    // clicking.
    ASSERT_EQ(bars->OnFullScreenChanged(true), QXResult::Ok);
    RunUntilIdle();
    EXPECT_TRUE(ClickAt(width / 4, height - 8).empty()) << "the toolbar over the page";
    // Shows that the empty results come from the bars and not from full screen as such.
    EXPECT_EQ(ClickAt(width / 2, height / 2).size(), 2u) << "the page between the bars";
}

// A running slideshow in full screen: each left click on it, through the X
// server, the input hooks and the window's motion events, shows the hidden
// bars or hides the shown ones.
TEST_F(MotionEventsInTheMainWindowTest, AClickOnTheSlideshowInFullScreenTogglesTheBars) {
    using namespace slideshowtest;
    // Everything from here to the filter service is registered before ShowView puts the slideshow
    // up.
    auto& manager = GetServiceManager();
    ASSERT_EQ(manager.RegisterService<IQXApplicationBarService>(bars), QXResult::Ok);
    auto loader = std::make_shared<FakeAlbumLoader>();
    ASSERT_EQ(manager.RegisterService<IQXPhotoService>(MakeOneAccountPhotoService(loader)), QXResult::Ok);
    auto transitions = std::make_shared<ScriptedTransitionService>();
    transitions->all.push_back(std::make_shared<ScriptedTransition>(L"A", 40, 40));
    transitions->current = L"A";
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowTransitionService>(transitions), QXResult::Ok);
    ASSERT_EQ(
        manager.RegisterService<IQXPhotoSlideshowFilterService>(std::make_shared<TaggingFilterService>()),
        QXResult::Ok);
    FakePlatformCanvas canvas;
    std::shared_ptr<QXViewService> views;
    std::shared_ptr<QXPhotoSlideshowView> slideshow;
    // The factory also stores the view in the test's own variable, and the check after ShowView
    // proves that it has run by then.
    StackSlideshowViews(views, [&slideshow] {
        slideshow = std::make_shared<QXPhotoSlideshowView>(L"Folder", L"me", L"album", 0,
                                                           std::make_shared<SteppingClock>());
        return slideshow;
    });
    ASSERT_EQ(views->ShowView(L"PhotoSlideshow", L""), QXResult::Ok);
    ASSERT_TRUE(slideshow);
    // The canvas need not exist yet when ShowView returns, so the pointer is tested before its
    // flag is read.
    ASSERT_TRUE(RunUntil([&] { return canvas.made && canvas.made->created.load(); }));

    // Captures the fixture by pointer; the mode is local to this test and so goes before the
    // fixture does.
    auto mode = std::make_shared<FullScreenMode>(
        frame, [this]() -> std::shared_ptr<IQXApplicationBarService> { return bars; });
    // Full screen has three sides here: the client's flag, the window itself and the bars. All
    // three are switched before the wait below.
    world->client->fullScreen = true;
    mode->SetFullScreen(true);
    ASSERT_EQ(bars->OnFullScreenChanged(true), QXResult::Ok);
    const GdkRectangle monitor = MonitorOfWindow(frame->Native());
    GtkWidget* window = GTK_WIDGET(frame->Native());
    // The window changes size and the bars slide over several turns of the main loop. The clicks
    // are aimed by the monitor's size, so they are right only once the window fills it.
    ASSERT_TRUE(RunUntil(
        [&] {
            return gtk_widget_get_allocated_width(window) == monitor.width &&
                   gtk_widget_get_allocated_height(window) == monitor.height && !bars->IsSliding();
        },
        std::chrono::seconds(20)));
    const auto shown = [&] {
        // Starts as true so that a call that left the value untouched would fail the check for
        // hidden bars below.
        bool visible = true;
        EXPECT_EQ(bars->IsVisible(visible), QXResult::Ok);
        return visible;
    };
    // The loop counts on this start: from hidden bars, the first click must show them and the
    // second hide them.
    ASSERT_FALSE(shown());

    platform::testing::ScreenLock screen;
    for (const bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "shows" : "hides");
        // The window fills the monitor, so half the monitor's size is also the middle of the
        // window. Both motions must come each time, whether the bars are shown or hidden.
        EXPECT_EQ(ClickAt(monitor.width / 2, monitor.height / 2).size(), 2u);
        EXPECT_EQ(shown(), expected);
        // A click while the bars slide is dropped: the next waits for the end.
        EXPECT_TRUE(RunUntil([&] { return !bars->IsSliding(); }, std::chrono::seconds(20)));
    }

    world->client->fullScreen = false;
    mode->SetFullScreen(false);
    // Leaves the slideshow, which leads to its canvas being destroyed.
    EXPECT_EQ(views->ReturnRootView(), QXResult::Ok);
    // Waited for while the local canvas object and the main loop are still there, so the teardown
    // of the view ends inside the test.
    EXPECT_TRUE(RunUntil([&] { return canvas.made->destroyed.load(); }));
    slideshow.reset();
}

} // namespace
