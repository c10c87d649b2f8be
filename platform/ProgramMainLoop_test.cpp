#include "platform/ProgramMainLoop.h"

#include "framework/core/QXBoundedEnd.h"
#include "framework/core/QXUiThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What one of the main loop's steps does when the end is asked for.
enum class Step {
    None,                      // there is no step: the loop waits for its sources
    RunsALoopOfItsOwn,         // a loop of the same context, as a dialog runs
    RunsALoopOfAnotherContext, // a loop of a context of its own, as a synchronous call runs
};

// A loop that a step runs and nothing ends.
gboolean RunALoopOfItsOwn(gpointer step) {
    GMainContext* context = nullptr;
    if (*static_cast<const Step*>(step) == Step::RunsALoopOfAnotherContext) {
        context = g_main_context_new();
        g_main_context_push_thread_default(context);
    }
    GMainLoop* nested = g_main_loop_new(context, FALSE);
    g_main_loop_run(nested);
    return G_SOURCE_REMOVE;
}

// The program's main loop, with the end asked for, ends in an end cut
// short (the real bounded end, in a child process), whose words say which
// loop the UI thread waited in: the program's own, which the end's request
// did not reach, or one that a step of it runs.
TEST(ProgramMainLoopDeathTest, AnEndCutShortSaysWhichLoopTheUiThreadWaitedIn) {
    struct Case {
        Step step;
        const char* said;
    } cases[] = {
        {Step::None, "the UI thread waits in the program's main loop, which the end's request did not reach"},
        {Step::RunsALoopOfItsOwn, "the UI thread waits in a main loop of its own, nested in a step"},
        {Step::RunsALoopOfAnotherContext, "the UI thread waits in a main loop of its own, nested in a step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EXIT(
            {
                ::alarm(60);
                SetUiThreadToCurrent();
                QXBoundedEnd::Options options;
                options.limit = 100ms;
                options.asleep = 50ms;
                options.endThread = static_cast<pid_t>(::syscall(SYS_gettid));
                QXBoundedEnd end(std::move(options));
                end.RequestEnd();
                end.EndStart();
                GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
                if (c.step != Step::None)
                    g_idle_add(RunALoopOfItsOwn, const_cast<Step*>(&c.step));
                platform::RunProgramMainLoop(loop);
                ::_exit(91);
            },
            ::testing::ExitedWithCode(0), c.said);
    }
}

// The loop runs as the plain loop does until it is quit, and leaves its
// context's waits as it found them.
TEST(ProgramMainLoop, RunsUntilQuitAndLeavesTheContextsWaitAsItWas) {
    SetUiThreadToCurrent();
    GMainContext* context = g_main_context_default();
    const GPollFunc before = g_main_context_get_poll_func(context);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    struct Seen {
        GMainLoop* loop;
        int ticks = 0;
        bool notedInAStep = false;
    } seen{loop};
    g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            auto& seen = *static_cast<Seen*>(data);
            // A step is the loop at work, never its wait.
            seen.notedInAStep = seen.notedInAStep || QXEndThreadMainLoopWait::Current();
            if (++seen.ticks < 3)
                return G_SOURCE_CONTINUE;
            g_main_loop_quit(seen.loop);
            return G_SOURCE_REMOVE;
        },
        &seen);
    platform::RunProgramMainLoop(loop);
    g_main_loop_unref(loop);
    EXPECT_EQ(seen.ticks, 3);
    EXPECT_FALSE(seen.notedInAStep);
    EXPECT_FALSE(QXEndThreadMainLoopWait::Current());
    EXPECT_EQ(g_main_context_get_poll_func(context), before);
    ForgetUiThread();
}

} // namespace
