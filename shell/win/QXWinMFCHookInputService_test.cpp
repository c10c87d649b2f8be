#include "shell/win/QXWinMFCHookInputService.h"

#include "shell/win/testing/HookedInputFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using shell::testing::PutButton;
using shell::testing::PutKey;
using shell::testing::PutPointer;

// Writes down what it is offered, and takes it when `swallow` says so.
class InputListener final : public EQXWinMFCHookInputKeyboard,
                            public EQXWinMFCHookInputMouse,
                            public EQXWinMFCHookGetMessage {
public:
    QXResult OnHookInputKeyboard(const QXPlatformMessage& message, bool& handled) override {
        keys.push_back(message.kind);
        auto* event = static_cast<const GdkEvent*>(message.nativeEvent);
        keyvals.push_back(event->key.keyval);
        handled = swallow && swallow(message);
        if (onKey)
            onKey();
        return QXResult::Ok;
    }
    QXResult OnHookInputMouse(const QXPlatformMessage& message, bool& handled) override {
        pointer.push_back(message.kind);
        handled = swallow && swallow(message);
        return QXResult::Ok;
    }
    QXResult OnHookGetMessage(const QXPlatformMessage& message) override {
        observed.push_back(message.kind);
        return QXResult::Ok;
    }

    std::vector<int> keys, pointer, observed;
    std::vector<guint> keyvals;
    std::function<bool(const QXPlatformMessage&)> swallow;
    std::function<void()> onKey;
};

bool Contains(const std::vector<int>& kinds, GdkEventType type) {
    return std::find(kinds.begin(), kinds.end(), static_cast<int>(type)) != kinds.end();
}

// The kinds without the pointer's crossings, which the display sends when
// it likes (a window mapped under the pointer).
std::vector<int> WithoutCrossings(std::vector<int> kinds) {
    std::erase_if(kinds, [](int kind) { return kind == GDK_ENTER_NOTIFY || kind == GDK_LEAVE_NOTIFY; });
    return kinds;
}

// A shown window whose one child, an event box, fills it; the toolkit's
// keys (at the window) and presses (at the box) are counted.
class QXWinMFCHookInputServiceTest : public shell::testing::HookedInputFixture {
public:
    void SetUp() override {
        HookedInputFixture::SetUp();
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 200, 150);
        box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), box);
        g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer count) {
                             ++*static_cast<int*>(count);
                             return FALSE;
                         }),
                         &toolkitKeys);
        g_signal_connect(box, "button-press-event", G_CALLBACK(shell::testing::CountPress), &toolkitPresses);
        gtk_widget_show_all(window);
        RunUntilIdle();
    }
    void TearDown() override {
        gtk_widget_destroy(window);
        HookedInputFixture::TearDown();
    }

    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    int toolkitKeys = 0;
    int toolkitPresses = 0;
};

TEST_F(QXWinMFCHookInputServiceTest, KeysAndClicksReachTheirListenersThenTheToolkit) {
    auto listener = std::make_shared<InputListener>();
    Listen<EQXWinMFCHookInputKeyboard>(listener);
    Listen<EQXWinMFCHookInputMouse>(listener);
    Listen<EQXWinMFCHookGetMessage>(listener);

    PutKey(window, GDK_KEY_PRESS, GDK_KEY_space);
    PutButton(box, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
    PutButton(box, GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
    PutPointer(box, GDK_MOTION_NOTIFY);
    PutPointer(box, GDK_SCROLL);
    ASSERT_TRUE(RunUntil([&] { return toolkitKeys == 1 && toolkitPresses == 1; }));
    RunUntilIdle();

    // Each kind to its own listeners, and all of them to the observers.
    EXPECT_EQ(listener->keys, std::vector<int>{GDK_KEY_PRESS});
    EXPECT_EQ(listener->keyvals, std::vector<guint>{GDK_KEY_space});
    EXPECT_EQ(WithoutCrossings(listener->pointer),
              (std::vector<int>{GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_MOTION_NOTIFY, GDK_SCROLL}));
    for (GdkEventType type :
         {GDK_KEY_PRESS, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_MOTION_NOTIFY, GDK_SCROLL})
        EXPECT_TRUE(Contains(listener->observed, type)) << type;
    // The observers see the toolkit's other events too, which the input
    // listeners never get.
    gtk_window_resize(GTK_WINDOW(window), 260, 170);
    ASSERT_TRUE(RunUntil([&] { return Contains(listener->observed, GDK_CONFIGURE); }));
    EXPECT_EQ(listener->keys.size(), 1u);
    EXPECT_EQ(WithoutCrossings(listener->pointer).size(), 4u);
}

// The first listener that takes an event ends its way: no later listener,
// no observer and not the toolkit get it.
TEST_F(QXWinMFCHookInputServiceTest, AnEventTakenByAListenerGoesNoFurther) {
    struct Case {
        const char* what;
        GdkEventType taken;
        std::function<void(QXWinMFCHookInputServiceTest&)> put;
    };
    const std::vector<Case> cases = {
        {"key", GDK_KEY_PRESS, [](auto& t) { PutKey(t.window, GDK_KEY_PRESS, GDK_KEY_a); }},
        {"click", GDK_BUTTON_PRESS,
         [](auto& t) { PutButton(t.box, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto taker = std::make_shared<InputListener>();
        taker->swallow = [&c](const QXPlatformMessage& m) { return m.kind == c.taken; };
        auto later = std::make_shared<InputListener>();
        Listen<EQXWinMFCHookInputKeyboard>(taker);
        Listen<EQXWinMFCHookInputMouse>(taker);
        Listen<EQXWinMFCHookInputKeyboard>(later);
        Listen<EQXWinMFCHookInputMouse>(later);
        Listen<EQXWinMFCHookGetMessage>(later);
        toolkitKeys = toolkitPresses = 0;

        c.put(*this);
        // A marker behind it: once the toolkit has that, the taken event was
        // long dispatched.
        PutButton(box, GDK_BUTTON_RELEASE, GDK_BUTTON_SECONDARY);
        ASSERT_TRUE(RunUntil([&] { return Contains(later->observed, GDK_BUTTON_RELEASE); }));

        EXPECT_EQ(taker->keys.size() + WithoutCrossings(taker->pointer).size(), 2u);
        EXPECT_FALSE(Contains(later->keys, c.taken));
        EXPECT_FALSE(Contains(later->pointer, c.taken));
        EXPECT_FALSE(Contains(later->observed, c.taken));
        EXPECT_EQ(toolkitKeys, 0);
        EXPECT_EQ(toolkitPresses, 0);

        for (const auto& l : {taker, later}) {
            (void)Unlisten<EQXWinMFCHookInputKeyboard>(l); // not all are in every list
            (void)Unlisten<EQXWinMFCHookInputMouse>(l);
            (void)Unlisten<EQXWinMFCHookGetMessage>(l);
        }
    }
}

TEST_F(QXWinMFCHookInputServiceTest, SwitchedOffTheInputListenersAreSkippedAndTheObserversStillSee) {
    auto taker = std::make_shared<InputListener>();
    taker->swallow = [](const QXPlatformMessage&) { return true; };
    Listen<EQXWinMFCHookInputKeyboard>(taker);
    Listen<EQXWinMFCHookInputMouse>(taker);
    Listen<EQXWinMFCHookGetMessage>(taker);

    ASSERT_EQ(hooks->SetEnabled(false), QXResult::Ok);
    PutKey(window, GDK_KEY_PRESS, GDK_KEY_b);
    PutButton(box, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
    const bool reached = RunUntil([&] { return toolkitKeys == 1 && toolkitPresses == 1; });
    ASSERT_EQ(hooks->SetEnabled(true), QXResult::Ok);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(taker->keys.empty());
    EXPECT_TRUE(WithoutCrossings(taker->pointer).empty());
    EXPECT_TRUE(Contains(taker->observed, GDK_KEY_PRESS));
    EXPECT_TRUE(Contains(taker->observed, GDK_BUTTON_PRESS));

    // On again, the listener takes them.
    PutKey(window, GDK_KEY_PRESS, GDK_KEY_c);
    ASSERT_TRUE(RunUntil([&] { return taker->keys.size() == 1; }));
    RunUntilIdle();
    EXPECT_EQ(toolkitKeys, 1);
}

// The application's end removes the hooks, here from inside a key listener
// (the key being dispatched at that moment): the toolkit gets that key and
// every later event directly, and the listeners hear nothing more.
TEST_F(QXWinMFCHookInputServiceTest, TheApplicationsEndGivesTheEventsBackToTheToolkit) {
    std::wstring name;
    EXPECT_EQ(hooks->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXWinMFCHookInputService");
    EXPECT_TRUE(AreInputHooksInstalled());
    // A second start finds the hooks in place and installs none.
    EXPECT_EQ(std::make_shared<QXWinMFCHookInputService>()->Initialize(), QXResult::False);

    auto listener = std::make_shared<InputListener>();
    listener->onKey = [] {
        FireEvent<EQXApplication>([](EQXApplication& l) { return l.OnApplicationDestroying(); });
    };
    Listen<EQXWinMFCHookInputKeyboard>(listener);
    Listen<EQXWinMFCHookInputMouse>(listener);

    PutKey(window, GDK_KEY_PRESS, GDK_KEY_d);
    ASSERT_TRUE(RunUntil([&] { return toolkitKeys == 1; }));
    EXPECT_FALSE(AreInputHooksInstalled());
    EXPECT_EQ(listener->keys.size(), 1u);

    PutKey(window, GDK_KEY_PRESS, GDK_KEY_e);
    PutButton(box, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
    ASSERT_TRUE(RunUntil([&] { return toolkitKeys == 2 && toolkitPresses == 1; }));
    EXPECT_EQ(listener->keys.size(), 1u);
    EXPECT_TRUE(WithoutCrossings(listener->pointer).empty());
    // Ending again finds nothing to remove.
    EXPECT_EQ(hooks->OnApplicationDestroying(), QXResult::Ok);
    EXPECT_FALSE(AreInputHooksInstalled());

    // Terminate drops the service's own registration, once.
    EXPECT_EQ(hooks->Terminate(), QXResult::Ok);
    EXPECT_EQ(hooks->Terminate(), QXResult::NotAvailable);
}

} // namespace
