#include "app/slideshow/win/LQXMFCSleepPreventer.h"

#include "app/slideshow/win/testing/FakeDesktopBus.h"

#include <gtk/gtk.h>

#include <gdk/gdkx.h>

#include <X11/extensions/scrnsaver.h>

#include <gtest/gtest.h>

#include <memory>

using namespace slideshowtest;
using Means = LQXMFCSleepPreventer::Means;

namespace {

using Calls = std::vector<std::string>;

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
            EXPECT_EQ(preventer.GetMeans(), c.means) << c.name;
            EXPECT_EQ(desktop.Calls(), c.whileAlive) << c.name;
        }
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
    first.reset();
    EXPECT_EQ(desktop.Calls().back(), "UnInhibit 41");
    second.reset();
    EXPECT_EQ(desktop.Calls().back(), "UnInhibit 42");
    g_object_unref(connection);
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
        EXPECT_EQ(preventer.GetMeans(), Means::XScreenSaver);
        XSync(x, False);
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    EXPECT_EQ(g_xErrors, 0);
    LQXMFCSleepPreventer withoutX(connection, false);
    EXPECT_EQ(withoutX.GetMeans(), Means::Nothing);
    g_object_unref(connection);
}

} // namespace
