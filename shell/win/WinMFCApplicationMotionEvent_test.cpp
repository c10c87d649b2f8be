/*
 * Sends synthetic presses, releases and touches through the input hooks and compares the motions
 * that a logging listener receives. The fixture builds a window with two pages, registers the
 * source and then adds the log. Each Put returns once a marker has come through behind its events,
 * so the log is settled when it is checked. A table covers which events count; the later tests
 * cover a taken motion, a lacking page or window, the program's own page widgets and starting
 * through the application client.
 */
#include "shell/win/WinMFCApplicationMotionEvent.h"

#include "platform/CanvasPage.h"
#include "platform/PageBox.h"
#include "platform/WebView.h"
#include "shell/win/QXWinMFCApplicationClient.h"
#include "shell/win/testing/HookedInputFixture.h"
#include "shell/win/testing/MotionTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using shell::testing::Motion;
using shell::testing::MotionLog;
using shell::testing::PutButton;
using shell::testing::PutPointer;
using shell::testing::PutTouch;

// A main frame with two pages, the first active, holding an inner widget
// with a window of its own; and a second window, as a menu or another
// program's window would be. The motion source listens to the hooks.
class WinMFCApplicationMotionEventTest : public shell::testing::HookedInputFixture {
public:
    void SetUp() override {
        HookedInputFixture::SetUp();
        frame = std::make_shared<platform::MainFrameWindow>("motion", 300, 200);
        active = gtk_event_box_new();
        inner = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(active), inner);
        other = gtk_event_box_new();
        for (GtkWidget* page : {other, active}) {
            ASSERT_TRUE(frame->AddPage(page));
            frame->ShowPage(page);
        }
        frame->SetActivePage(active);
        gtk_widget_show_all(active);
        // Counts the presses that reach the page itself, which shows whether a click got past the
        // hook.
        g_signal_connect(active, "button-press-event", G_CALLBACK(shell::testing::CountPress), &pagePresses);
        elsewhere = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_widget_show(elsewhere);
        frame->Show();
        RunUntilIdle();

        source = std::make_shared<WinMFCApplicationMotionEvent>(frame);
        ASSERT_EQ(source->Register(), QXResult::Ok);
        // Joins first, so a listener that a test adds afterwards comes later in the order and can
        // be cut off by this one.
        Listen<EQXApplicationMotion>(listener);
    }
    void TearDown() override {
        // GTK holds its own reference to a toplevel window, so the popup has to be destroyed
        // explicitly.
        gtk_widget_destroy(elsewhere);
        source.reset();
        frame.reset();
        HookedInputFixture::TearDown();
    }

    // Puts the events, then a marker that makes no motion, and waits until
    // the hooks have passed the marker on.
    void Put(const std::function<void()>& put) {
        auto marker = std::make_shared<shell::testing::EventWatch>(GDK_NOTHING);
        Listen<EQXWinMFCHookGetMessage>(marker);
        put();
        // The source ignores this kind of event at its first check, so the marker adds nothing to
        // the log.
        PutPointer(active, GDK_NOTHING);
        ASSERT_TRUE(RunUntil([&] { return marker->seen; }));
        // Each Put brings a marker of its own, so the old one must leave the listeners.
        ASSERT_EQ(RemoveEventListener<EQXWinMFCHookGetMessage>(marker), QXResult::Ok);
    }

    std::shared_ptr<platform::MainFrameWindow> frame;
    GtkWidget* active = nullptr;
    GtkWidget* inner = nullptr;
    GtkWidget* other = nullptr;
    GtkWidget* elsewhere = nullptr;
    int pagePresses = 0;
    std::shared_ptr<WinMFCApplicationMotionEvent> source;
    std::shared_ptr<MotionLog> listener = std::make_shared<MotionLog>();
};

TEST_F(WinMFCApplicationMotionEventTest, PressesAndReleasesOnTheActiveViewOnly) {
    struct Case {
        const char* what;
        std::function<void(WinMFCApplicationMotionEventTest&)> put;
        std::vector<Motion> expected;
    };
    // Expected motions read action, button, point: action 0 is a press and 1 a release; buttons 1,
    // 2 and 3 are left, right and middle.
    const std::vector<Case> cases = {
        {"right click on the page",
         [](auto& t) {
             // The fractions show the rounding: 101.4 goes down to 101 and 52.6 up to 53.
             PutButton(t.active, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY, 101.4, 52.6);
             PutButton(t.active, GDK_BUTTON_RELEASE, GDK_BUTTON_SECONDARY, 101.4, 52.6);
         },
         {{0, 2, {101, 53}}, {1, 2, {101, 53}}}},
        {"left and middle inside the page",
         [](auto& t) {
             // The inner widget is not the active page but lies below it, so the ancestor test has
             // to accept it.
             PutButton(t.inner, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY, 7, 8);
             PutButton(t.inner, GDK_BUTTON_RELEASE, GDK_BUTTON_MIDDLE, 9, 10);
         },
         {{0, 1, {7, 8}}, {1, 3, {9, 10}}}},
        {"double click: the double press makes none",
         [](auto& t) {
             // Five events give four motions: the second ordinary press counts, and the double
             // press that follows it is dropped.
             for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS,
                                       GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE})
                 PutButton(t.active, type, GDK_BUTTON_PRIMARY, 1, 2);
         },
         {{0, 1, {1, 2}}, {1, 1, {1, 2}}, {0, 1, {1, 2}}, {1, 1, {1, 2}}}},
        {"triple press, side buttons, scrolls and moves make none",
         [](auto& t) {
             PutButton(t.active, GDK_3BUTTON_PRESS, GDK_BUTTON_PRIMARY);
             // Buttons 8 and 9 are ordinary presses and releases, so they pass the check of the
             // kind and are dropped for having no motion button.
             PutButton(t.active, GDK_BUTTON_PRESS, 8);
             PutButton(t.active, GDK_BUTTON_RELEASE, 9);
             PutPointer(t.active, GDK_SCROLL);
         },
         {}},
        {"a click on the page that is not active makes none",
         [](auto& t) {
             // Realizing gives the inactive page a window of its own for the events to name.
             gtk_widget_realize(t.other);
             PutButton(t.other, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY);
             PutButton(t.other, GDK_BUTTON_RELEASE, GDK_BUTTON_SECONDARY);
         },
         {}},
        {"a click in another window makes none",
         [](auto& t) {
             PutButton(t.elsewhere, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
             PutButton(t.elsewhere, GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
         },
         {}},
        {"a touch that drives the pointer is the left button; a second finger none",
         [](auto& t) {
             PutTouch(t.inner, GDK_TOUCH_BEGIN, true, 30, 40);
             // The second finger's touches do not emulate the pointer, so they vanish between the
             // first finger's begin and end, which still make a press and a release.
             PutTouch(t.inner, GDK_TOUCH_BEGIN, false, 50, 60);
             PutTouch(t.inner, GDK_TOUCH_END, false, 50, 60);
             PutTouch(t.inner, GDK_TOUCH_END, true, 31, 41);
         },
         {{0, 1, {30, 40}}, {1, 1, {31, 41}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one listener, so motions left from the case before would spoil the
        // comparison.
        listener->motions.clear();
        Put([&] { c.put(*this); });
        EXPECT_EQ(listener->motions, c.expected);
    }
}

TEST_F(WinMFCApplicationMotionEventTest, ATakenMotionStopsTheLaterListenersAndTheClick) {
    auto later = std::make_shared<MotionLog>();
    Listen<EQXApplicationMotion>(later);
    // With nobody taking the motion, both listeners log it and the page still gets its press.
    Put([&] { PutButton(active, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY); });
    EXPECT_EQ(later->motions.size(), 1u);
    EXPECT_EQ(pagePresses, 1);

    // From here the first listener takes the motion: its own count rises to 2, while the later
    // listener and the page stay at 1.
    listener->take = true;
    Put([&] { PutButton(active, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY); });
    EXPECT_EQ(listener->motions.size(), 2u);
    EXPECT_EQ(later->motions.size(), 1u);
    EXPECT_EQ(pagePresses, 1);
}

TEST_F(WinMFCApplicationMotionEventTest, WithoutAnActiveViewOrAMainWindowNothingIsSent) {
    frame->SetActivePage(nullptr);
    Put([&] { PutButton(active, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY); });
    EXPECT_TRUE(listener->motions.empty());

    // Asked directly: no main window, no toolkit event.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    const QXPlatformMessage message{press, GDK_BUTTON_PRESS};
    // Starts as true so that the check below proves the call resets it.
    bool handled = true;
    auto frameless =
        std::make_shared<WinMFCApplicationMotionEvent>(std::weak_ptr<platform::MainFrameWindow>());
    EXPECT_EQ(frameless->OnHookInputMouse(message, handled), QXResult::False);
    EXPECT_FALSE(handled);
    // The active page has to be back, because the source looks for it before the native event and
    // would return Ok instead of False without one.
    frame->SetActivePage(active);
    EXPECT_EQ(source->OnHookInputMouse(QXPlatformMessage{nullptr, GDK_BUTTON_PRESS}, handled),
              QXResult::False);
    gdk_event_free(press);
    EXPECT_TRUE(listener->motions.empty());
}

// The pages of the program: a web view inside its page box, and the
// slideshow's canvas. Their own windows are inside the page.
TEST_F(WinMFCApplicationMotionEventTest, ClicksOnTheWebViewAndTheCanvasCount) {
    platform::PageBox box;
    platform::WebView web;
    box.SetContent(web.Widget());
    platform::CanvasPage canvas;
    for (GtkWidget* page : {box.Widget(), canvas.Widget()}) {
        ASSERT_TRUE(frame->AddPage(page));
        frame->ShowPage(page);
        RunUntilIdle();
        frame->SetActivePage(page);
        // For the page box the click goes to the web view inside it, for the canvas to the page
        // itself, so both sides of the widget test are used.
        GtkWidget* target = page == box.Widget() ? web.Widget() : canvas.Widget();
        ASSERT_TRUE(gtk_widget_get_realized(target));
        listener->motions.clear();
        Put([&] {
            PutButton(target, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY, 3, 4);
            PutButton(target, GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY, 3, 4);
        });
        EXPECT_EQ(listener->motions, (std::vector<Motion>{{0, 1, {3, 4}}, {1, 1, {3, 4}}}));
        // Takes the page out of the frame while the box and the canvas, locals of this test, still
        // exist.
        frame->RemovePage(page);
    }
}

// The application client owns the source: started, clicks make motions
// (once, however often it was started); stopped, none.
TEST_F(WinMFCApplicationMotionEventTest, TheApplicationClientStartsAndStopsTheSource) {
    // The fixture's own source must be silent here, or its motions would be counted along with
    // those of the client's source.
    ASSERT_EQ(source->Unregister(), QXResult::Ok);
    QXWinMFCApplicationClient client(frame);
    auto click = [&] {
        listener->motions.clear();
        // A lone release makes exactly one motion, so the returned size is the number of sources
        // listening.
        Put([&] { PutButton(active, GDK_BUTTON_RELEASE, GDK_BUTTON_SECONDARY); });
        return listener->motions.size();
    };
    EXPECT_EQ(click(), 0u);
    ASSERT_EQ(client.Start(), QXResult::Ok);
    // The second start also answers Ok but must not add a second listener, which would turn the
    // count below into 2.
    ASSERT_EQ(client.Start(), QXResult::Ok);
    EXPECT_EQ(click(), 1u);
    EXPECT_EQ(client.Stop(), QXResult::Ok);
    EXPECT_EQ(click(), 0u);
    // Stopping a client that is already stopped answers False.
    EXPECT_EQ(client.Stop(), QXResult::False);
}

} // namespace
