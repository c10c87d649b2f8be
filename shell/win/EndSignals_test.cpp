#include "shell/win/EndSignals.h"

#include "framework/core/QXBoundedEnd.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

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
        for (int signal : {SIGTERM, SIGINT})
            sigaction(signal, &counting, &m_previous[signal == SIGINT]);
    }
    void TearDown() override {
        for (int signal : {SIGTERM, SIGINT})
            sigaction(signal, &m_previous[signal == SIGINT], nullptr);
        MainLoopFixture::TearDown();
    }

    struct sigaction m_previous[2]{};
};

// Each signal asks the bounded end at once, in the handler (the end begins,
// with its save, as soon as the start is over, whatever the UI thread does),
// and runs the program's own step on the main loop; once the object has
// gone, the handler the process had before is back.
TEST_F(EndSignalsTest, ASignalAsksTheEndInTheHandlerAndQuitsOnTheMainLoop) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::atomic<int> saves{0};
        QXBoundedEnd end(QXBoundedEnd::Options{
            .limit = 60s, .save = [&] { ++saves; }, .saveLimit = 300ms, .exit = [](int) {}, .endThread = 0});
        int quits = 0;
        {
            EndSignals signals(end, [&] { ++quits; });
            g_before = 0;
            raise(signal);
            // Asked in the handler: the end begins once the start is over,
            // with no main loop run in between.
            end.EndStart();
            const auto asked = std::chrono::steady_clock::now();
            while (saves.load() == 0 && std::chrono::steady_clock::now() - asked < 20s)
                std::this_thread::sleep_for(1ms);
            EXPECT_EQ(saves.load(), 1);
            EXPECT_EQ(quits, 0);
            EXPECT_TRUE(RunUntil([&] { return quits == 1; }));
            EXPECT_EQ(g_before.load(), 0);
        }
        raise(signal);
        EXPECT_EQ(g_before.load(), 1);
        end.Finish();
        EXPECT_FALSE(end.CutShort());
    }
}

} // namespace
