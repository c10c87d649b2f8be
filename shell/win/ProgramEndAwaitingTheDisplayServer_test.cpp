// The real program, as a new user, whose X server stops answering when the
// end comes: the program's connection goes through a display server of the
// test's own (testing/DisplayServerRelay.h), which passes everything on
// until the test tells it to hold the server's answers back just before the
// signal. The UI thread then waits in a round trip to the server, whether
// its end has begun or not. A server at work
// (on a loaded machine it answers once it has drawn what was asked before)
// lets that wait go on, but only up to the end's ceiling; a server that
// does nothing gets the end cut at its limit. Either way the program is
// gone within its bound, with exit status 0, the last setting change saved,
// and says that it waited for the display server.

#include "framework/core/QXLifecycleTrace.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/testing/DisplayServerRelay.h"
#include "shell/win/testing/ProgramEnd.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Answers = shelltest::DisplayServerRelay::Answers;

// The end's bound: done or cut within it of the signal, its last save
// included (the program's last act; the sanitizer's own work after that is
// not the program's).
constexpr auto kEndBound = 3s;
constexpr const char* kIntervalKey = "glimmerBox.qxPhotoSlideshow.interval";

struct Case {
    const char* name;
    int signal;
    Answers answers;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"SighupWhileTheServerWorksWithoutAnswering", SIGHUP, Answers::HeldAtWork},
    {"SigtermWhileTheServerDoesNothing", SIGTERM, Answers::HeldDoingNothing},
};

class ProgramEndAwaitingTheDisplayServer : public shelltest::ProgramFixture,
                                           public ::testing::WithParamInterface<Case> {
protected:
    ProgramEndAwaitingTheDisplayServer() : ProgramFixture("glimmerbox-end-display") {}

    fs::path Trace() const { return m_root.Path() / "lifecycle.trace"; }

    platform::testing::PrivateDBus m_bus;
    shelltest::PrivateXServer m_x;
    shelltest::DisplayServerRelay m_relay{m_x.Name()};
};

TEST_P(ProgramEndAwaitingTheDisplayServer, EndsWithinItsBoundWithTheSettingSaved) {
    const Case& c = GetParam();
    ASSERT_TRUE(m_x.Connection());
    ASSERT_FALSE(m_relay.Name().empty()) << "no display server in front of " << m_x.Name();
    Start(m_x, m_bus, {{kQXTraceLifecycleVariable, Trace().string()}, {"DISPLAY", m_relay.Name()}});
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    ASSERT_EQ(Ask(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)"), "ok 1");
    const fs::path settings = shelltest::SettingsFile(m_root.Path());
    EXPECT_NE(shelltest::SavedPreference(settings, kIntervalKey), L"7") << "saved before the end";

    ASSERT_TRUE(m_relay.Set(c.answers));
    const auto asked = std::chrono::steady_clock::now();
    g_subprocess_send_signal(m_program, c.signal);
    const shelltest::ProgramEnd end = shelltest::WaitForProgramEnd(m_program, Trace(), asked, 60s);
    RecordProperty("ended_ms",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(end.ended).count()));
    ASSERT_TRUE(end.EndedWell()) << end.Describe() << "\n" << Log();
    EXPECT_LT(end.ended, kEndBound) << end.Describe();
    EXPECT_EQ(shelltest::SavedPreference(settings, kIntervalKey), L"7");
    // The UI thread was in a round trip that the server did not answer, and
    // the end says so: cut at the ceiling while the server worked, at the
    // limit (once the thread had waited a moment) while it did nothing.
    EXPECT_TRUE(end.cutShort) << end.Describe();
    EXPECT_EQ(end.cutWhere, "the UI thread waits for the display server's answer") << end.Describe();
    if (c.answers == Answers::HeldAtWork) {
        EXPECT_GE(end.cutAfter, CGlimmerboxApp::kEndCeiling) << end.Describe();
    } else {
        EXPECT_GE(end.cutAfter, CGlimmerboxApp::kEndLimit) << end.Describe();
        EXPECT_LT(end.cutAfter, CGlimmerboxApp::kEndCeiling) << end.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndAwaitingTheDisplayServer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
