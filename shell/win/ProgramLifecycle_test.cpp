// The real glimmerbox program's start-up and shut-down order, read from the
// lifecycle trace it writes when GLIMMERBOX_TRACE_LIFECYCLE names a file:
// the process-wide objects before the main code and after it in reverse, the
// application object's steps, and the services initialised and terminated
// in their order. The program runs on an X server and a session bus of the
// test's own.

#include "framework/core/QXEndSignalWaiter.h"
#include "framework/core/QXLifecycleTrace.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "platform/ActivationChannel.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/QXProcessWideObjects.h"
#include "shell/win/QXWinMFCGlimmerboxApplicationActivity.h"
#include "shell/win/testing/ProgramEnd.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

using Lines = std::vector<std::string>;

// The lines of a trace whose text starts with `prefix`, without it.
Lines WithPrefix(const Lines& lines, const std::string& prefix) {
    Lines found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line.substr(prefix.size()));
    return found;
}

std::size_t IndexOf(const Lines& lines, const std::string& line) {
    return std::size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

bool IsServiceLine(const std::string& line) {
    return line.rfind("initialize ", 0) == 0 || line.rfind("stop ", 0) == 0 ||
           line.rfind("terminate ", 0) == 0;
}

// The process-wide objects are built before "main", in table order, and
// those not kept to the end released after "main ends", in reverse; `steps` are the application
// object's steps in between, service lines left out.
void ExpectRun(const Lines& trace, const Lines& steps) {
    Lines built, released;
    for (const QXProcessWideObject& object : ProcessWideObjects()) {
        built.push_back(std::string("built ") + object.name);
        if (object.releasedAtExit)
            released.insert(released.begin(), std::string("released ") + object.name);
    }
    ASSERT_GE(trace.size(), built.size() + released.size() + steps.size());
    EXPECT_EQ(Lines(trace.begin(), trace.begin() + std::ptrdiff_t(built.size())), built);
    EXPECT_EQ(Lines(trace.end() - std::ptrdiff_t(released.size()), trace.end()), released);
    Lines middle(trace.begin() + std::ptrdiff_t(built.size()), trace.end() - std::ptrdiff_t(released.size()));
    middle.erase(std::remove_if(middle.begin(), middle.end(), IsServiceLine), middle.end());
    EXPECT_EQ(middle, steps);
}

// Services start with the directory service, then the preference service,
// then the others in the order of their interface names, between the start
// and the resume steps; they are terminated in the destroy step, the others
// first in that order, then the preference service and last the directory
// service. Every desktop service of the platform activity takes part.
void ExpectServicesInOrder(const Lines& trace) {
    const Lines started = WithPrefix(trace, "initialize ");
    const Lines terminated = WithPrefix(trace, "terminate ");
    ASSERT_GE(started.size(), 3u);
    ASSERT_FALSE(terminated.empty()) << "the end never got to its destroy step";
    EXPECT_EQ(started[0], "IQXDirectoryService");
    EXPECT_EQ(started[1], "IQXPreferenceService");
    Lines others(started.begin() + 2, started.end());
    EXPECT_TRUE(std::is_sorted(others.begin(), others.end())) << ::testing::PrintToString(others);
    for (const auto& row : QXWinMFCGlimmerboxApplicationActivity::ServiceTable())
        EXPECT_NE(IndexOf(started, row.interfaceName), started.size()) << row.interfaceName;
    others.insert(others.end(), {"IQXPreferenceService", "IQXDirectoryService"});
    EXPECT_EQ(terminated, others);

    const auto at = [&](const std::string& line) { return IndexOf(trace, line); };
    EXPECT_LT(at("StartApplication"), at("initialize IQXDirectoryService"));
    EXPECT_LT(at("initialize " + started.back()), at("ResumeApplication"));
    EXPECT_LT(at("DestroyApplication"), at("terminate " + terminated.front()));
    EXPECT_LT(at("terminate IQXDirectoryService"), at("import hooks removed"));
}

// The class of a window (WM_CLASS); empty when it has none or is gone.
std::string ClassOf(Display* display, Window window) {
    XClassHint hint{};
    if (!window || !XGetClassHint(display, window, &hint))
        return {};
    std::string name = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

const Lines kFullRun = {
    "main",
    "InitInstance",
    "import hooks installed",
    "CreateApplication",
    "StartApplication",
    "ResumeApplication",
    "PostStartApplication",
    "window shown",
    "main loop",
    "ExitInstance",
    "settings saved",
    "window hidden",
    "DestroyApplication",
    "import hooks removed",
    "main ends",
};

class ProgramLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"home", "data", "config", "cache", "runtime"})
            fs::create_directories(m_root.Path() / name);
        fs::permissions(m_root.Path() / "runtime", fs::perms::owner_all);
        ASSERT_TRUE(m_x.Connection());
    }

    void TearDown() override {
        for (GSubprocess* program : m_programs) {
            if (g_subprocess_get_identifier(program))
                g_subprocess_force_exit(program);
            (void)g_subprocess_wait(program, nullptr, nullptr); // ended either way
            g_object_unref(program);
        }
    }

    // Starts the program with its trace and log named after `run`.
    GSubprocess* Start(const std::string& run, const std::vector<std::string>& arguments = {}) {
        const std::string root = m_root.String();
        auto environment = shelltest::NewUserEnvironment(root, m_x.Name(), m_bus.Address());
        environment.emplace_back(kQXTraceLifecycleVariable, root + "/" + run + ".trace");
        GSubprocess* program = shelltest::SpawnProgram(GLIMMERBOX_PROGRAM, arguments, environment, "",
                                                       root + "/" + run + ".log");
        if (program)
            m_programs.push_back(program);
        return program;
    }

    fs::path TracePath(const std::string& run) const { return m_root.Path() / (run + ".trace"); }
    std::string Socket() const { return m_root.String() + "/runtime/___glimmerboxWindowClass___"; }

    Lines Trace(const std::string& run) const {
        Lines lines;
        std::ifstream file(TracePath(run));
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    std::string Log(const std::string& run) const {
        std::ifstream file(m_root.Path() / (run + ".log"));
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::string ClassOf(Window window) const { return ::ClassOf(m_x.Connection(), window); }

    bool WaitForMainLoop(const std::string& run) {
        return WaitFor([&] { return IndexOf(Trace(run), "main loop") != Trace(run).size(); }, 180s);
    }

    // The exit status once the program has ended by itself; -1 when it was
    // ended by a signal or did not end in time.
    static int ExitStatus(GSubprocess* program) {
        if (!WaitFor([&] { return g_subprocess_get_identifier(program) == nullptr; }, 180s))
            return -1;
        return g_subprocess_get_if_exited(program) ? g_subprocess_get_exit_status(program) : -1;
    }

    qxtesting::TemporaryFolder m_root{"glimmerbox-lifecycle"};
    shelltest::PrivateXServer m_x;
    platform::testing::PrivateDBus m_bus;
    std::vector<GSubprocess*> m_programs;
};

// SIGTERM and a click on the window's close button both end the run in
// order with exit status 0. The window's class is the application id.
//
// The end is asked for once the home page is shown, so that no work of the
// start (the page's own workers) is left for the end to wait on. Even so,
// a loaded machine can keep the web and X server processes the end waits
// on from a processor for longer than the end's limit, and the bounded end
// then rightly cuts it short (QXBoundedEnd.h): the program is gone with
// status 0 and says so. Such a run shows the order only as far as it got,
// and is checked that far; the ending is then tried again, up to three runs
// in all, since the order past the cut is what this test is for.
TEST_F(ProgramLifecycle, EndsInOrderOnSigtermAndOnWindowClose) {
    struct Ending {
        std::string run;
        std::function<void(GSubprocess*, Window)> end;
    };
    const std::vector<Ending> endings = {
        {"sigterm", [](GSubprocess* program, Window) { g_subprocess_send_signal(program, SIGTERM); }},
        {"close", [this](GSubprocess*, Window window) { m_x.Close(window); }},
    };
    constexpr int kRuns = 3;
    for (const Ending& ending : endings) {
        bool orderly = false;
        for (int attempt = 1; attempt <= kRuns && !orderly; ++attempt) {
            const std::string run = ending.run + std::to_string(attempt);
            SCOPED_TRACE(run);
            GSubprocess* program = Start(run);
            ASSERT_TRUE(program);
            ASSERT_TRUE(WaitForMainLoop(run)) << Log(run);
            // The window may still be on its way to the screen at first.
            Window window = 0;
            std::string windowClass;
            EXPECT_TRUE(WaitFor(
                [&] {
                    window = m_x.MainWindow();
                    windowClass = ClassOf(window);
                    return windowClass == kGlimmerboxApplicationId;
                },
                60s))
                << "the window's class is " << windowClass;
            ASSERT_NE(window, 0u);
            std::string view;
            EXPECT_TRUE(WaitFor(
                [&] {
                    return platform::SendListenerRequest(Socket(), "view", 5000ms, view) &&
                           view.rfind("view Home", 0) == 0;
                },
                180s))
                << view;

            const auto asked = std::chrono::steady_clock::now();
            ending.end(program, window);
            const shelltest::ProgramEnd end =
                shelltest::WaitForProgramEnd(program, TracePath(run), asked, 180s);
            ASSERT_TRUE(end.EndedWell()) << end.Describe() << "\n" << Log(run);
            const Lines trace = Trace(run);
            if (end.cutShort) {
                // In order as far as it got: the steps before the cut are
                // the orderly run's first ones.
                const Lines before(trace.begin(),
                                   std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
                                       return line.rfind("end cut short", 0) == 0;
                                   }));
                Lines steps = before;
                steps.erase(std::remove_if(steps.begin(), steps.end(),
                                           [](const std::string& line) {
                                               return IsServiceLine(line) || line.rfind("built ", 0) == 0;
                                           }),
                            steps.end());
                ASSERT_LE(steps.size(), kFullRun.size()) << end.Describe();
                EXPECT_EQ(steps, Lines(kFullRun.begin(), kFullRun.begin() + std::ptrdiff_t(steps.size())))
                    << end.Describe();
                RecordProperty(run, "cut short: " + end.Describe());
                continue;
            }
            orderly = true;
            ExpectRun(trace, kFullRun);
            ExpectServicesInOrder(trace);
        }
        EXPECT_TRUE(orderly) << ending.run << ": the end was cut short in each of " << kRuns << " runs";
    }
}

// SIGTERM as soon as the program holds its single-instance lock, while it
// is still starting, ends it in order with exit status 0 all the same.
TEST_F(ProgramLifecycle, SigtermDuringTheStartEndsInOrder) {
    GSubprocess* program = Start("early");
    ASSERT_TRUE(program);
    const fs::path lock = m_root.Path() / "runtime" / "___glimmerboxMutexName___";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(lock); }, 180s)) << Log("early");
    g_subprocess_send_signal(program, SIGTERM);
    EXPECT_EQ(ExitStatus(program), 0) << Log("early");
    const Lines trace = Trace("early");
    const Lines end = {"import hooks removed", "main ends"};
    const auto removed = std::find(trace.begin(), trace.end(), end[0]);
    ASSERT_NE(removed, trace.end());
    EXPECT_EQ(Lines(removed, removed + 2), end);
    EXPECT_EQ(WithPrefix(trace, "initialize ").size(), WithPrefix(trace, "terminate ").size());
}

// What the kernel tells of a thread or process: its name and the signals
// it blocks.
struct Task {
    std::string name;
    unsigned long long blocked = 0;
};

Task ReadTask(const fs::path& folder) {
    Task task;
    std::ifstream status(folder / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Name:\t", 0) == 0)
            task.name = line.substr(6);
        else if (line.rfind("SigBlk:\t", 0) == 0)
            task.blocked = std::stoull(line.substr(8), nullptr, 16);
    }
    return task;
}

bool Blocks(const Task& task, int signal) {
    return (task.blocked >> (signal - 1)) & 1;
}

// The processes whose parent is `parent`.
std::vector<fs::path> ChildrenOf(pid_t parent) {
    std::vector<fs::path> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:\t", 0) == 0) {
                if (std::atoi(line.c_str() + 6) == parent)
                    children.push_back(entry.path());
                break;
            }
    }
    return children;
}

// Every thread of the program, from its start on, blocks SIGTERM, SIGINT
// and SIGHUP, and one of its own takes them: the kernel hands them to no thread
// that may wait where only a fatal signal ends the wait. The processes it
// starts (the web engine's) block neither.
TEST_F(ProgramLifecycle, EveryThreadLeavesTheEndSignalsToOneOfItsOwnAndItsChildrenTakeThem) {
    GSubprocess* program = Start("masks");
    ASSERT_TRUE(program);
    ASSERT_TRUE(WaitForMainLoop("masks")) << Log("masks");
    const pid_t pid = std::atoi(g_subprocess_get_identifier(program));
    std::vector<fs::path> children;
    ASSERT_TRUE(WaitFor([&] { return !(children = ChildrenOf(pid)).empty(); }, 120s))
        << "the program started no web process";
    std::vector<std::string> unblocked;
    int waiters = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const Task thread = ReadTask(entry.path());
        if (thread.name.empty())
            continue; // gone meanwhile
        waiters += thread.name == kQXEndSignalThreadName;
        if (!Blocks(thread, SIGTERM) || !Blocks(thread, SIGINT) || !Blocks(thread, SIGHUP))
            unblocked.push_back(thread.name + " " + entry.path().filename().string());
    }
    EXPECT_EQ(unblocked, std::vector<std::string>{})
        << "threads that take SIGTERM, SIGINT or SIGHUP themselves";
    EXPECT_EQ(waiters, 1);
    for (const fs::path& child : children) {
        const Task process = ReadTask(child);
        EXPECT_FALSE(Blocks(process, SIGTERM) || Blocks(process, SIGINT) || Blocks(process, SIGHUP))
            << process.name;
    }
    g_subprocess_send_signal(program, SIGTERM);
    EXPECT_EQ(ExitStatus(program), 0) << Log("masks");
}

// Abandoned starts end with exit status 0 and no window: a second start
// while the first runs, with or without the pin option, hands over to the
// first, and a pin alone writes the launcher entry. Each skips the destroy
// step, yet still removes its import hooks. The first runs on.
TEST_F(ProgramLifecycle, AbandonedStartsSkipTheDestroyStep) {
    struct Case {
        std::string run;
        std::vector<std::string> arguments;
        bool firstRunning;
        std::string abandoned;
    };
    const std::vector<Case> cases = {
        {"second", {}, true, "start abandoned: another instance runs"},
        {"second-pin", {"-PinToTaskBar"}, true, "start abandoned: another instance runs"},
        {"pin", {"/PinToTaskBar"}, false, "start abandoned: pinned to the launcher"},
    };
    GSubprocess* first = Start("first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitForMainLoop("first")) << Log("first");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        if (!c.firstRunning && g_subprocess_get_identifier(first)) {
            g_subprocess_send_signal(first, SIGTERM);
            EXPECT_EQ(ExitStatus(first), 0) << Log("first");
            ExpectRun(Trace("first"), kFullRun);
        }
        GSubprocess* start = Start(c.run, c.arguments);
        ASSERT_TRUE(start);
        EXPECT_EQ(ExitStatus(start), 0) << Log(c.run);
        ExpectRun(Trace(c.run), {"main", "InitInstance", "import hooks installed", c.abandoned,
                                 "ExitInstance", "DestroyApplication skipped: the start was abandoned",
                                 "import hooks removed", "main ends"});
        if (c.firstRunning) {
            EXPECT_NE(Log(c.run).find("already running"), std::string::npos) << Log(c.run);
            EXPECT_TRUE(g_subprocess_get_identifier(first)) << "the first instance ended";
        }
    }
}

} // namespace
