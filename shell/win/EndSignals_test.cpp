#include "shell/win/EndSignals.h"

#include "framework/core/QXBoundedEnd.h"
#include "framework/core/QXEndSignalWaiter.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_before{0};

extern "C" void CountSignal(int) {
    ++g_before;
}

class EndSignalsTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        struct sigaction counting {};
        counting.sa_handler = CountSignal;
        sigemptyset(&counting.sa_mask);
        for (std::size_t i = 0; i < std::size(kQXEndSignals); ++i)
            sigaction(kQXEndSignals[i], &counting, &m_previous[i]);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kQXEndSignals); ++i)
            sigaction(kQXEndSignals[i], &m_previous[i], nullptr);
        MainLoopFixture::TearDown();
    }

    struct sigaction m_previous[std::size(kQXEndSignals)]{};
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The state letter of a thread of this process ('D': in a wait that only a
// fatal signal ends, or none).
char ThreadState(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// Each signal sent to the process asks the bounded end at once, on the
// signals' own thread (the end begins, with its save, as soon as the start
// is over, whatever the UI thread does), and runs the program's own step on
// the main loop; once the object has gone, the handler the process had
// before is back.
TEST_F(EndSignalsTest, ASignalAsksTheEndAtOnceAndQuitsOnTheMainLoop) {
    for (int signal : kQXEndSignals) {
        SCOPED_TRACE(signal);
        std::atomic<int> saves{0};
        QXBoundedEnd end(QXBoundedEnd::Options{
            .limit = 60s, .save = [&] { ++saves; }, .saveLimit = 300ms, .exit = [](int) {}, .endThread = 0});
        int quits = 0;
        {
            EndSignals signals(end, [&] { ++quits; });
            g_before = 0;
            ASSERT_EQ(kill(getpid(), signal), 0);
            // Asked at once: the end begins once the start is over, with no
            // main loop run in between.
            end.EndStart();
            const auto asked = std::chrono::steady_clock::now();
            while (saves.load() == 0 && std::chrono::steady_clock::now() - asked < 20s)
                std::this_thread::sleep_for(1ms);
            EXPECT_EQ(saves.load(), 1);
            EXPECT_EQ(quits, 0);
            EXPECT_TRUE(RunUntil([&] { return quits == 1; }));
            EXPECT_EQ(g_before.load(), 0);
        }
        ASSERT_EQ(kill(getpid(), signal), 0);
        EXPECT_TRUE(WaitUntil([] { return g_before.load() == 1; }, 20s));
        end.Finish();
        EXPECT_FALSE(end.CutShort());
    }
}

// The UI thread waits where only a fatal signal ends the wait, as a read
// from a share whose server has gone does: a handler would run only once the
// wait is over, which may be never. Here the wait is a vfork's parent's
// (until its child has run), the child waiting for a byte on a pipe. SIGTERM
// starts the end's clock all the same, and the end is cut at its limit while
// the UI thread still waits.
TEST_F(EndSignalsTest, ASignalStartsTheEndWhileTheUiThreadWaitsWhereOnlyAFatalSignalEndsTheWait) {
    std::atomic<int> saves{0};
    QXBoundedEnd end(QXBoundedEnd::Options{
        .limit = 300ms, .save = [&] { ++saves; }, .saveLimit = 300ms, .exit = [](int) {}, .endThread = 0});
    end.EndStart();
    int quits = 0;
    EndSignals signals(end, [&] { ++quits; });
    int release[2];
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    const pid_t ui = gettid();
    std::atomic<bool> uiWaited{false}, cutWhileWaiting{false};
    std::thread other([&] {
        uiWaited = WaitUntil([&] { return ThreadState(ui) == 'D'; }, 20s);
        if (uiWaited) {
            (void)kill(getpid(), SIGTERM);
            cutWhileWaiting = WaitUntil([&] { return end.CutShort(); }, 10s) && ThreadState(ui) == 'D';
        }
        const char byte = 1;
        (void)!::write(release[1], &byte, 1);
    });
    // The child runs on this thread's memory: system calls only.
    const pid_t child = vfork();
    if (child == 0) {
        char byte;
        (void)syscall(SYS_read, release[0], &byte, 1);
        syscall(SYS_exit_group, 0);
    }
    other.join();
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    ::close(release[0]);
    ::close(release[1]);
    ASSERT_TRUE(uiWaited) << "the UI thread did not wait in the kernel";
    EXPECT_TRUE(cutWhileWaiting) << "SIGTERM did not start the end's clock while the UI thread waited";
    EXPECT_GE(saves.load(), 1);
    EXPECT_TRUE(RunUntil([&] { return quits == 1; }));
    end.Finish();
}

} // namespace
