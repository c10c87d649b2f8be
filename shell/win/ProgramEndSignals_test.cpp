// The real program, as a new user, ended by a signal at the moments a
// user's desktop sends one: SIGHUP when the terminal it was started from
// closes or the session ends, a burst of them as a session's end may send
// (ten SIGTERMs, or SIGTERM, SIGINT and SIGHUP mixed), SIGTERM while the
// shared libraries start (before the program's own start), and SIGTERM
// while the folder chooser is open. Each ends it in order with exit status
// 0, the last setting change saved, and once it runs, within the bound a
// desktop session gives a program: done or cut within 3 s of the signal,
// also on a loaded machine (there the end may be cut at its ceiling, for
// the time the machine took, and only so).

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
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

// The setting the user changes: seconds per slide.
constexpr const char* kIntervalKey = "glimmerBox.qxPhotoSlideshow.interval";

struct Case {
    const char* name;
    // Sent one after the other at once.
    std::vector<int> signals;
    enum class When {
        // From a library's initialiser (one preloaded into the program):
        // the shared libraries start, the program's own code has not run.
        WhileTheLibrariesStart,
        // With the home page shown and a setting just changed.
        WithASettingChanged,
        // With the local folder site's chooser open (a modal dialog).
        WithTheFolderChooserOpen,
    } when;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"SighupWithASettingChanged", {SIGHUP}, Case::When::WithASettingChanged},
    {"TenSigtermsWithASettingChanged", std::vector<int>(10, SIGTERM), Case::When::WithASettingChanged},
    {"AMixedStormOfTenWithASettingChanged",
     {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGTERM, SIGHUP, SIGINT},
     Case::When::WithASettingChanged},
    // The signal comes from the library, before the program's own start.
    {"SigtermWhileTheLibrariesStart", {}, Case::When::WhileTheLibrariesStart},
    {"SigtermWithTheFolderChooserOpen", {SIGTERM}, Case::When::WithTheFolderChooserOpen},
};

// Done or cut within this of the first signal: the program's last act (the
// sanitizer's own work after that is not the program's). A signal during
// the start is bounded from the start's end, which a loaded machine may put
// off for long; that case is held to the order alone.
constexpr auto kEndBound = 3s;

class ProgramEndSignals : public shelltest::ProgramFixture, public ::testing::WithParamInterface<Case> {
protected:
    ProgramEndSignals() : ProgramFixture("glimmerbox-end-signals") {}

    fs::path Trace() const { return m_root.Path() / "lifecycle.trace"; }

    platform::testing::PrivateDBus m_bus;
    shelltest::PrivateXServer m_x;
};

TEST_P(ProgramEndSignals, EndsInOrderWithStatusZeroAndTheSettingSaved) {
    const Case& c = GetParam();
    ASSERT_TRUE(m_x.Connection());
    std::vector<std::pair<std::string, std::string>> environment = {
        {kQXTraceLifecycleVariable, Trace().string()}};
    if (c.when == Case::When::WhileTheLibrariesStart) {
        environment.emplace_back("LD_PRELOAD", GLIMMERBOX_SIGTERM_AT_LOAD);
        // The sanitizer's runtime is not the first library then, which it
        // would take for a mistake.
        const char* options = std::getenv("ASAN_OPTIONS");
        environment.emplace_back("ASAN_OPTIONS",
                                 std::string(options ? options : "") + ":verify_asan_link_order=0");
    }
    auto asked = std::chrono::steady_clock::now();
    Start(m_x, m_bus, environment);
    bool settingChanged = false;
    switch (c.when) {
    case Case::When::WhileTheLibrariesStart:
        break; // the signal is on its way
    case Case::When::WithASettingChanged:
        ASSERT_TRUE(WaitForView("Home")) << m_view;
        ASSERT_EQ(Ask(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)"), "ok 1");
        settingChanged = true;
        EXPECT_NE(shelltest::SavedPreference(shelltest::SettingsFile(m_root.Path()), kIntervalKey), L"7")
            << "saved before the end";
        break;
    case Case::When::WithTheFolderChooserOpen: {
        ASSERT_TRUE(WaitForView("Home")) << m_view;
        ASSERT_EQ(Ask(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)"), "ok 1");
        settingChanged = true;
        // The page asks for the folder at once; the request's answer may
        // wait for the chooser, which runs a loop of its own.
        const std::size_t windows = m_x.Stacking().size();
        std::string ignored;
        (void)platform::SendListenerRequest(m_root.String() + "/runtime/___glimmerboxWindowClass___",
                                            "run ShowView(NewAccount|Folder)", 2000ms, ignored);
        // Shown, it runs its loop.
        ASSERT_TRUE(WaitFor([&] { return m_x.Stacking().size() > windows; }, 120s))
            << "the folder chooser did not open";
        break;
    }
    }
    if (c.when != Case::When::WhileTheLibrariesStart) {
        ASSERT_NE(g_subprocess_get_identifier(m_program), nullptr) << "the program ended by itself";
        asked = std::chrono::steady_clock::now();
        for (const int signal : c.signals)
            g_subprocess_send_signal(m_program, signal);
    }
    const shelltest::ProgramEnd end = shelltest::WaitForProgramEnd(m_program, Trace(), asked, 180s);
    RecordProperty("ended_ms",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(end.ended).count()));
    ASSERT_TRUE(end.EndedWell()) << end.Describe() << "\n" << Log();
    if (c.when != Case::When::WhileTheLibrariesStart) {
        EXPECT_LT(end.ended, kEndBound) << end.Describe();
    }
    // In order: an end cut short was cut at the ceiling, with the UI thread
    // still at its orderly end on a machine that gave it little time, never
    // in a dialog or on a wait that the end should have ended.
    if (end.cutShort) {
        EXPECT_TRUE(end.CutAtTheCeiling(CGlimmerboxApp::kEndCeiling)) << end.Describe() << "\n" << Log();
        RecordProperty("cut_short", end.Describe());
    }
    if (settingChanged) {
        EXPECT_EQ(shelltest::SavedPreference(shelltest::SettingsFile(m_root.Path()), kIntervalKey), L"7");
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndSignals, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
