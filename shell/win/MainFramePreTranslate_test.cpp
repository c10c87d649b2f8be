/*
 * Checks the order in which key and button presses meet the pre-translate listeners and then the
 * window's own GTK handlers. Both takers and the signal handler append to one shared list, so a
 * single comparison shows who got an event and in what order. Each round sets what the takers
 * take, clears the list, queues an event, runs the main loop until something is written, and
 * compares. The tests also cover a second top-level window, the time after the chrome is gone, and
 * input hooks that run ahead of the listeners.
 */
#include "framework/core/QXEventService.h"
#include "framework/core/QXListeners.h"
#include "platform/EventHook.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/MainFrameChrome.h"
#include "shell/win/QXWinMFCHookInputService.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/SyntheticInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using shell::testing::PutButton;
using shell::testing::PutKey;

// A message listener that writes down its name for each key or button press
// offered and marks the kind of event it takes.
class Taker final : public EQXWinMFCPreTranslateMessage {
public:
    // Keeps a reference to the caller's list, not a copy, so that two takers and the toolkit
    // handler can write into one sequence.
    Taker(std::string name, std::vector<std::string>& heard) : m_name(std::move(name)), m_heard(heard) {}
    QXResult OnPreTranslateMessage(const QXPlatformMessage& message, bool& handled) override {
        const auto* event = static_cast<const GdkEvent*>(message.nativeEvent);
        // Checked for every event offered, also for the kinds that are not written down below.
        EXPECT_EQ(message.kind, static_cast<int>(event->type));
        // The real pointer may cross the window meanwhile: only presses count.
        if (event->type != GDK_KEY_PRESS && event->type != GDK_BUTTON_PRESS)
            return QXResult::Ok;
        // Written before the decision to take, so a taker that stops an event still appears in the
        // list as the last entry.
        m_heard.push_back(m_name + (event->type == GDK_KEY_PRESS ? " key" : " button"));
        if (takes == event->type)
            handled = true;
        return QXResult::Ok;
    }
    // GDK_NOTHING matches no event that gets as far as the comparison, so a taker takes nothing
    // until a test sets this.
    GdkEventType takes = GDK_NOTHING;

private:
    std::string m_name;
    std::vector<std::string>& m_heard;
};

// The main window with its chrome and two message listeners, first and
// second in the event service's list; the toolkit's own handlers of the
// window write down what reaches them.
class MainFramePreTranslateTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        world = std::make_unique<shelltest::BarWorld>();
        frame = std::make_shared<platform::MainFrameWindow>("messages", 320, 240);
        chrome = std::make_unique<MainFrameChrome>(frame);
        ASSERT_EQ(AddEventListener<EQXWinMFCPreTranslateMessage>(first), QXResult::Ok);
        ASSERT_EQ(AddEventListener<EQXWinMFCPreTranslateMessage>(second), QXResult::Ok);
        GtkWidget* window = GTK_WIDGET(frame->Native());
        // GDK delivers only the kinds of event in a window's mask, so both kinds are asked for
        // here.
        gtk_widget_add_events(window, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK);
        // The fixture is the handler's data, which is also the key by which TearDown finds and
        // disconnects both handlers.
        g_signal_connect(window, "key-press-event", G_CALLBACK(&Reached), this);
        g_signal_connect(window, "button-press-event", G_CALLBACK(&Reached), this);
        frame->Show();
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
    }
    void TearDown() override {
        // Done while the window still exists, so that no late event calls into a fixture that is
        // being taken down.
        g_signal_handlers_disconnect_by_data(frame->Native(), this);
        // The chrome was built on the frame and goes before it. A test may have dropped it
        // already; resetting an empty pointer does nothing.
        chrome.reset();
        frame.reset();
        world.reset();
        GtkFixture::TearDown();
    }

    // Returns FALSE each time, so the event goes on through GTK's normal handling; this handler
    // only observes.
    static gboolean Reached(GtkWidget*, GdkEvent* event, gpointer data) {
        auto* self = static_cast<MainFramePreTranslateTest*>(data);
        // The window may hear one event twice on its way: once is enough.
        if (event == self->lastReached)
            return FALSE;
        self->lastReached = event;
        self->heard.push_back(event->type == GDK_KEY_PRESS ? "toolkit key" : "toolkit button");
        return FALSE;
    }

    // Puts one event on the queue and waits until the toolkit or a
    // listener has had it.
    void Deliver(GdkEventType type, GtkWidget* target) {
        heard.clear();
        // Events are told apart by address alone, and a new event may get the address of a freed
        // one. Without this reset it could be mistaken for a repeat and left out.
        lastReached = nullptr;
        if (type == GDK_KEY_PRESS)
            PutKey(target, GDK_KEY_PRESS, GDK_KEY_a);
        else // the middle button: the frame's own edges take the left one
            PutButton(target, GDK_BUTTON_PRESS, 2);
        // A failure here leaves only this helper; the calling test goes on to its own comparison.
        ASSERT_TRUE(RunUntil([&] { return !heard.empty(); }));
        // The wait above ends at the first entry. Running on until idle lets later entries arrive,
        // so an event that wrongly went past its taker would show up in the comparison.
        RunUntilIdle();
    }

    // Declared before the takers, which hold a reference to it, so it is destroyed after the
    // fixture's own pointers to them.
    std::vector<std::string> heard;
    const GdkEvent* lastReached = nullptr;
    std::unique_ptr<shelltest::BarWorld> world;
    std::shared_ptr<platform::MainFrameWindow> frame;
    std::unique_ptr<MainFrameChrome> chrome;
    std::shared_ptr<Taker> first = std::make_shared<Taker>("first", heard);
    std::shared_ptr<Taker> second = std::make_shared<Taker>("second", heard);
};

TEST_F(MainFramePreTranslateTest, KeysAndPointerPressesMeetTheListenersInOrderBeforeTheToolkit) {
    ASSERT_TRUE(platform::HasPreTranslateFilter());
    // Two rows prove more than their names say. In "a key the first takes" the second would take
    // it too, yet must not be offered it. In "a press nobody takes" the first takes keys only, so
    // the press has to pass it and reach the toolkit.
    const struct {
        const char* what;
        GdkEventType event;
        GdkEventType firstTakes;
        GdkEventType secondTakes;
        std::vector<std::string> heard;
    } cases[] = {
        {"a key nobody takes",
         GDK_KEY_PRESS,
         GDK_NOTHING,
         GDK_NOTHING,
         {"first key", "second key", "toolkit key"}},
        {"a key the first takes", GDK_KEY_PRESS, GDK_KEY_PRESS, GDK_KEY_PRESS, {"first key"}},
        {"a key the second takes", GDK_KEY_PRESS, GDK_NOTHING, GDK_KEY_PRESS, {"first key", "second key"}},
        {"a press nobody takes",
         GDK_BUTTON_PRESS,
         GDK_KEY_PRESS,
         GDK_NOTHING,
         {"first button", "second button", "toolkit button"}},
        {"a press the first takes", GDK_BUTTON_PRESS, GDK_BUTTON_PRESS, GDK_NOTHING, {"first button"}},
        {"a press the second takes",
         GDK_BUTTON_PRESS,
         GDK_NOTHING,
         GDK_BUTTON_PRESS,
         {"first button", "second button"}},
    };
    for (const auto& c : cases) {
        // Both takers are set for each row, since they carry over from the row before.
        first->takes = c.firstTakes;
        second->takes = c.secondTakes;
        Deliver(c.event, GTK_WIDGET(frame->Native()));
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

TEST_F(MainFramePreTranslateTest, EventsOfOtherWindowsAndWithoutTheChromeGoStraightToTheToolkit) {
    // Stays set for the whole test: had the listener been offered a key, the list would read
    // "first key" and the toolkit would get nothing.
    first->takes = GDK_KEY_PRESS;
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_add_events(other, GDK_KEY_PRESS_MASK);
    g_signal_connect(other, "key-press-event", G_CALLBACK(&Reached), this);
    gtk_widget_show(other);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(other); }));
    Deliver(GDK_KEY_PRESS, other);
    EXPECT_EQ(heard, std::vector<std::string>{"toolkit key"}) << "another top-level window";
    // Destroying the window also ends its signal connection; TearDown disconnects only those of
    // the frame.
    gtk_widget_destroy(other);

    // The listeners stay registered and the frame stays up, so what changes below comes from the
    // chrome's going alone.
    chrome.reset();
    EXPECT_FALSE(platform::HasPreTranslateFilter());
    Deliver(GDK_KEY_PRESS, GTK_WIDGET(frame->Native()));
    EXPECT_EQ(heard, std::vector<std::string>{"toolkit key"}) << "the chrome gone";
}

TEST_F(MainFramePreTranslateTest, TheInputHooksComeFirstAndADiscardedEventIsNeverOffered) {
    class MouseTaker final : public EQXWinMFCHookInputMouse {
    public:
        QXResult OnHookInputMouse(const QXPlatformMessage&, bool& handled) override {
            // Takes every mouse event it is given, whatever its kind; keys do not come to this
            // listener.
            handled = true;
            return QXResult::Ok;
        }
    };
    auto hooks = std::make_shared<QXWinMFCHookInputService>();
    ASSERT_EQ(hooks->Initialize(), QXResult::Ok);
    auto mouse = std::make_shared<MouseTaker>();
    ASSERT_EQ(AddEventListener<EQXWinMFCHookInputMouse>(mouse), QXResult::Ok);

    Deliver(GDK_KEY_PRESS, GTK_WIDGET(frame->Native()));
    EXPECT_EQ(heard, (std::vector<std::string>{"first key", "second key", "toolkit key"}));
    // Cleared by hand because Deliver cannot be used for the press: it waits for an entry, and a
    // discarded press makes none.
    heard.clear();
    lastReached = nullptr;
    PutButton(GTK_WIDGET(frame->Native()), GDK_BUTTON_PRESS, 2);
    // The key follows the press as a marker. Once its three entries are there, the press ahead of
    // it has been dealt with, and exactly three entries mean it left no trace.
    PutKey(GTK_WIDGET(frame->Native()), GDK_KEY_PRESS, GDK_KEY_b);
    ASSERT_TRUE(RunUntil([&] { return heard.size() >= 3; }));
    RunUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"first key", "second key", "toolkit key"}))
        << "the press was discarded by the mouse hook";

    // The hooks are taken down step by step while the frame and its chrome stay, so the last
    // delivery shows the listeners still working without them.
    EXPECT_EQ(RemoveEventListener<EQXWinMFCHookInputMouse>(mouse), QXResult::Ok);
    EXPECT_EQ(hooks->OnApplicationDestroying(), QXResult::Ok);
    EXPECT_EQ(hooks->Terminate(), QXResult::Ok);
    EXPECT_TRUE(platform::HasPreTranslateFilter()) << "the frame's filter outlives the hooks";
    Deliver(GDK_KEY_PRESS, GTK_WIDGET(frame->Native()));
    EXPECT_EQ(heard, (std::vector<std::string>{"first key", "second key", "toolkit key"}));
}

} // namespace
