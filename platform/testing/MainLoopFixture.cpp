/*
 * Pumps the default GLib main context from the calling thread until nothing is pending, a
 * condition holds or a time has passed. RunFor is built on RunUntil, and the fixture's methods
 * forward to the free functions after SetUp has made the test's thread the UI thread.
 */
#include "platform/testing/MainLoopFixture.h"

#include "platform/UiThread.h"

#include <glib.h>

namespace platform::testing {

namespace {
// Wakes a blocking iteration so that the condition is looked at again.
gboolean Tick(gpointer) {
    return G_SOURCE_CONTINUE;
}
} // namespace

void RunUntilIdle() {
    GMainContext* context = g_main_context_default();
    for (int i = 0; i < 100000 && g_main_context_pending(context); ++i)
        g_main_context_iteration(context, FALSE);
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    GMainContext* context = g_main_context_default();
    // The 5 ms tick also bounds each blocking iteration, so the deadline is checked even when no
    // other source becomes ready.
    guint tick = g_timeout_add(5, Tick, nullptr);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool reached = done();
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(context, TRUE);
        reached = done();
    }
    g_source_remove(tick);
    if (!reached)
        ADD_FAILURE() << "main loop condition not reached within " << timeout.count() << " ms";
    return reached;
}

void RunFor(std::chrono::milliseconds duration) {
    bool elapsed = false;
    guint timer = g_timeout_add(
        static_cast<guint>(duration.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &elapsed);
    RunUntil([&] { return elapsed; }, duration + std::chrono::seconds(10));
    // A timer that has not fired still points at the local flag, so it must go before this
    // returns; one that fired has removed itself.
    if (!elapsed)
        g_source_remove(timer);
}

void MainLoopFixture::SetUp() {
    SetUiThreadToCurrent();
}

void MainLoopFixture::TearDown() {
    platform::testing::RunUntilIdle();
}

void MainLoopFixture::RunUntilIdle() {
    // Unqualified, the name would find this member and recurse.
    platform::testing::RunUntilIdle();
}

bool MainLoopFixture::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return platform::testing::RunUntil(done, timeout);
}

void MainLoopFixture::RunFor(std::chrono::milliseconds duration) {
    platform::testing::RunFor(duration);
}

} // namespace platform::testing
