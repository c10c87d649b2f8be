// The real program, as a new user, ended by SIGTERM while one of its pop-up
// menus is open: the menu runs a loop of its own on the UI thread, which
// the end closes as a user's Escape would, so the UI thread leaves the menu
// and its main loop and goes on to its orderly end (ExitInstance), with
// exit status 0 and the last setting change saved. (A menu left open holds
// the UI thread in the menu until the end is cut short at its limit, on any
// machine; a menu whose loop waits for an idle to end is the subject of the
// menu service's test with a busy main loop.)

#include "framework/core/QXLifecycleTrace.h"
#include "platform/ActivationChannel.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/testing/ProgramEnd.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

class ProgramEndWithAPopupMenu : public shelltest::ProgramFixture {
protected:
    ProgramEndWithAPopupMenu() : ProgramFixture("glimmerbox-end-popup-menu") {}

    platform::testing::PrivateDBus m_bus;
    shelltest::PrivateXServer m_x;
};

// A machine that gives the program little time may cut the end at its
// ceiling with the UI thread still at work in the menu's loop, before it got
// out (at work all along: a menu the end left open is cut at the limit).
// Such a run shows nothing of the way out, and is tried again, up to three
// runs in all.
TEST_F(ProgramEndWithAPopupMenu, TheMenuClosesAndTheEndGoesOnInOrder) {
    ASSERT_TRUE(m_x.Connection());
    constexpr int kRuns = 3;
    const std::string key = "glimmerBox.qxPhotoSlideshow.interval";
    bool leftTheMainLoop = false;
    for (int run = 1; run <= kRuns && !leftTheMainLoop; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto trace = m_root.Path() / ("lifecycle" + std::to_string(run) + ".trace");
        Start(m_x, m_bus, {{kQXTraceLifecycleVariable, trace.string()}});
        ASSERT_TRUE(WaitForView("Home")) << m_view;
        // A value of this run's own, not saved by an earlier one.
        const std::wstring value = std::to_wstring(6 + run);
        ASSERT_EQ(Ask("run WritePreferenceInteger(" + key + "|" + std::to_string(6 + run) + ")"), "ok 1");
        // The album page's menu, as its toolbar button opens it; the
        // request's answer waits for the menu, which runs its loop until it
        // closes.
        const std::size_t windows = m_x.Stacking().size();
        std::string ignored;
        (void)platform::SendListenerRequest(m_root.String() + "/runtime/___glimmerboxWindowClass___",
                                            "run ShowMenu(templates/Glimmerbox/views/PhotoAlbum/menu.xml)",
                                            2000ms, ignored);
        ASSERT_TRUE(shelltest::WaitFor([&] { return m_x.Stacking().size() > windows; }, 120s))
            << "the menu did not open\n"
            << Log();
        ASSERT_NE(g_subprocess_get_identifier(m_program), nullptr) << "the program ended by itself";
        // For a person to look at: the menu open over the home page.
        (void)shelltest::SaveScreenshot(m_x.Grab(DefaultRootWindow(m_x.Connection())),
                                        "end-with-a-popup-menu-open");

        const auto asked = std::chrono::steady_clock::now();
        g_subprocess_send_signal(m_program, SIGTERM);
        const shelltest::ProgramEnd end = shelltest::WaitForProgramEnd(m_program, trace, asked, 180s);
        ASSERT_TRUE(end.EndedWell()) << end.Describe() << "\n" << Log();
        EXPECT_EQ(shelltest::SavedPreference(shelltest::SettingsFile(m_root.Path()), key), value);
        std::ifstream steps(trace);
        for (std::string step; std::getline(steps, step);)
            leftTheMainLoop = leftTheMainLoop || step == "ExitInstance";
        if (!leftTheMainLoop) {
            ASSERT_TRUE(end.CutAtTheCeiling(CGlimmerboxApp::kEndCeiling))
                << "the UI thread stayed in the menu: " << end.Describe() << "\n"
                << Log();
            RecordProperty("run" + std::to_string(run), "cut at the ceiling: " + end.Describe());
        }
    }
    EXPECT_TRUE(leftTheMainLoop) << "the end was cut at its ceiling in the menu in each of " << kRuns
                                 << " runs";
}

} // namespace
