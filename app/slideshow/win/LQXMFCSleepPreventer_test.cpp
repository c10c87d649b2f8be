#include "app/slideshow/win/LQXMFCSleepPreventer.h"

#include "app/slideshow/win/testing/FakeDesktopBus.h"

#include <gtk/gtk.h>

#include <gdk/gdkx.h>

#include <X11/extensions/scrnsaver.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace slideshowtest;
using namespace std::chrono_literals;
using Means = LQXMFCSleepPreventer::Means;

namespace {

using Calls = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Runs the default main context, as the UI thread's loop does, until `done`
// or the deadline.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds deadline = 30s) {
    const auto end = Clock::now() + deadline;
    while (!done() && Clock::now() < end) {
        GSource* tick = g_timeout_source_new(10);
        g_source_set_callback(
            tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    return done();
}

bool Answered(const LQXMFCSleepPreventer& preventer) {
    return PumpUntil([&] { return !preventer.IsAsking(); });
}

TEST(SleepPreventer, AsksTheScreenSaverThenThePortalAndHandsBackWhatItHeld) {
    struct Case {
        const char* name;
        bool screenSaver, portal;
        Means means;
        Calls whileAlive, afterwards;
    };
    const Case cases[] = {
        {"screen saver",
         true,
         true,
         Means::ScreenSaver,
         {"Inhibit Glimmerbox Slideshow"},
         {"Inhibit Glimmerbox Slideshow", "UnInhibit 41"}},
        {"portal only",
         false,
         true,
         Means::Portal,
         {"portal Inhibit 8"},
         {"portal Inhibit 8", "Close /org/freedesktop/portal/desktop/request/1_1/glimmerbox1"}},
        {"nothing answers", false, false, Means::Nothing, {}, {}},
    };
    for (const Case& c : cases) {
        PrivateDBus bus;
        FakeDesktopServices desktop(bus, c.screenSaver, c.portal);
        GDBusConnection* connection = bus.Connect();
        ASSERT_TRUE(connection);
        {
            LQXMFCSleepPreventer preventer(connection, false);
            ASSERT_TRUE(Answered(preventer)) << c.name;
            EXPECT_EQ(preventer.GetMeans(), c.means) << c.name;
            EXPECT_EQ(desktop.Calls(), c.whileAlive) << c.name;
        }
        EXPECT_TRUE(PumpUntil([&] { return desktop.Calls().size() >= c.afterwards.size(); })) << c.name;
        EXPECT_EQ(desktop.Calls(), c.afterwards) << c.name;
        g_object_unref(connection);
    }
}

TEST(SleepPreventer, TwoAtOnceHoldTwoCookiesAndEachGivesBackItsOwn) {
    PrivateDBus bus;
    FakeDesktopServices desktop(bus, true, false);
    GDBusConnection* connection = bus.Connect();
    ASSERT_TRUE(connection);
    auto first = std::make_unique<LQXMFCSleepPreventer>(connection, false);
    auto second = std::make_unique<LQXMFCSleepPreventer>(connection, false);
    ASSERT_TRUE(Answered(*first));
    ASSERT_TRUE(Answered(*second));
    first.reset();
    EXPECT_TRUE(PumpUntil([&] { return desktop.Calls().back() == "UnInhibit 41"; }));
    second.reset();
    EXPECT_TRUE(PumpUntil([&] { return desktop.Calls().back() == "UnInhibit 42"; }));
    g_object_unref(connection);
}

// A slideshow starts while the desktop's screen saver takes 5 s to answer:
// the UI thread's loop keeps running all along (its heartbeat never stops
// for long), and whether the slideshow stops before or after the answer,
// the Inhibit it got is handed back.
TEST(SleepPreventer, ALateScreenSaverNeitherStopsTheUiThreadNorKeepsItsInhibit) {
    constexpr auto kAnswerDelay = 5s;
    // A beat is 10 ms; on a loaded machine a few hundred ms go by at worst,
    // while a call that waits for the answer stops it for seconds.
    constexpr auto kLongestBeatGap = 2s;
    const struct {
        const char* name;
        bool stopBeforeTheAnswer;
    } cases[] = {{"stopped before the answer", true}, {"stopped after the answer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDBus bus;
        FakeDesktopServices desktop(bus, true, false, kAnswerDelay);
        GDBusConnection* connection = bus.Connect();
        ASSERT_TRUE(connection);

        struct Heart {
            Clock::time_point last = Clock::now();
            Clock::duration longestGap{};
        } heart;
        const guint beat = g_timeout_add(
            10,
            [](gpointer data) -> gboolean {
                auto* h = static_cast<Heart*>(data);
                const auto now = Clock::now();
                h->longestGap = std::max(h->longestGap, now - h->last);
                h->last = now;
                return G_SOURCE_CONTINUE;
            },
            &heart);

        const auto started = Clock::now();
        auto preventer = std::make_unique<LQXMFCSleepPreventer>(connection, false);
        EXPECT_LT(Clock::now() - started, kLongestBeatGap) << "the start waited for the desktop";
        EXPECT_TRUE(PumpUntil([&] { return !desktop.Calls().empty(); }));
        EXPECT_TRUE(preventer->IsAsking());
        if (c.stopBeforeTheAnswer) {
            preventer.reset();
        } else {
            ASSERT_TRUE(Answered(*preventer));
            EXPECT_EQ(preventer->GetMeans(), Means::ScreenSaver);
            EXPECT_GE(Clock::now() - started, kAnswerDelay - 500ms);
            preventer.reset();
        }
        EXPECT_TRUE(PumpUntil([&] { return desktop.Calls().size() >= 2; }));
        EXPECT_EQ(desktop.Calls(), (Calls{"Inhibit Glimmerbox Slideshow", "UnInhibit 41"}));
        heart.longestGap = std::max(heart.longestGap, Clock::now() - heart.last);
        EXPECT_LT(heart.longestGap, kLongestBeatGap);
        g_source_remove(beat);
        g_object_unref(connection);
    }
}

// The user's session bus is used only when one runs: an address that says
// to start one, or none at all, is no bus.
TEST(SleepPreventer, ASessionBusIsNeverStarted) {
    const char* savedAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string address = savedAddress ? savedAddress : "";
    const std::string runtime = savedRuntime ? savedRuntime : "";
    char folder[] = "/tmp/glimmerbox-runtime-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const struct {
        const char* address; // null: unset
        const char* runtime;
        bool runs;
    } cases[] = {
        {nullptr, nullptr, false},
        {"autolaunch:", nullptr, false},
        {nullptr, folder, false}, // no socket in the runtime folder
        {"unix:path=/run/user/1/bus", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " " +
                     (c.runtime ? c.runtime : "(unset)"));
        c.address ? setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1) : unsetenv("DBUS_SESSION_BUS_ADDRESS");
        c.runtime ? setenv("XDG_RUNTIME_DIR", c.runtime, 1) : unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(HasRunningSessionBus(), c.runs);
    }
    // Without a bus the preventer settles at once on what is left.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    {
        LQXMFCSleepPreventer preventer(nullptr, false);
        EXPECT_FALSE(preventer.IsAsking());
        EXPECT_EQ(preventer.GetMeans(), Means::Nothing);
    }
    address.empty() ? unsetenv("DBUS_SESSION_BUS_ADDRESS")
                    : setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    runtime.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    rmdir(folder);
}

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++g_xErrors;
    return 0;
}

// The suspension itself shows nowhere a test could read it (the server
// reports the saver as off either way, and timing it out would blank the
// shared test display), so this checks that it is the means chosen and
// that the server takes both requests.
TEST(SleepPreventer, WithoutADesktopServiceTheXScreenSaverIsSuspendedWhileItLives) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(x, &event, &error))
        GTEST_SKIP() << "the X server has no screen-saver extension";
    PrivateDBus bus; // nothing on it answers
    GDBusConnection* connection = bus.Connect();
    ASSERT_TRUE(connection);
    g_xErrors = 0;
    auto* previous = XSetErrorHandler(CountXError);
    {
        LQXMFCSleepPreventer preventer(connection, true);
        ASSERT_TRUE(Answered(preventer));
        EXPECT_EQ(preventer.GetMeans(), Means::XScreenSaver);
        XSync(x, False);
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    EXPECT_EQ(g_xErrors, 0);
    LQXMFCSleepPreventer withoutX(connection, false);
    ASSERT_TRUE(Answered(withoutX));
    EXPECT_EQ(withoutX.GetMeans(), Means::Nothing);
    g_object_unref(connection);
}

} // namespace
