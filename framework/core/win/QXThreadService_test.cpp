/*
 * Tests the thread service with real worker threads and the real message-callback service. A
 * recording thread object notes on the worker how its body ran and on the UI thread how its end
 * was reported. The tests run the main loop until a recorded value changes, because end reports
 * arrive only through that loop. Shutdown is tested with the callback service ended first, with it
 * still alive, and with a worker that ignores the stop request.
 */
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThread.h"
#include "framework/core/QXThreadPriority.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A thread object whose body is given by the test and which records where
// and how it ran and ended.
class RecordingThread final : public QXThread {
public:
    using Body = std::function<std::uintptr_t(RecordingThread&)>;
    explicit RecordingThread(Body body) : m_body(std::move(body)) {}

    // Runs on the worker. The flag "started" is set after the parameter, thread and nice value are
    // stored, and "returned" only after the body is done, so a test that sees a flag can rely on
    // what was stored before it.
    QXResult Run(void* parameter, std::uintptr_t& result) override {
        runParameter = parameter;
        ranOffUiThread = !platform::IsUiThread();
        runNice = GetCurrentThreadNice();
        started = true;
        result = m_body(*this);
        returned = true;
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t result) override {
        endedOnUiThread = platform::IsUiThread();
        endResult = result;
        // Counted last, so a test that waits for the count finds the result and the thread check
        // already stored.
        ++endCount;
        return QXResult::Ok;
    }

    // The fields are atomic because the worker writes them while the test thread reads them.
    std::atomic<void*> runParameter{nullptr};
    std::atomic<bool> ranOffUiThread{false};
    // -100 lies outside the range of nice values, so it cannot be mistaken for a recorded one.
    std::atomic<int> runNice{-100};
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    std::atomic<int> steps{0};
    std::atomic<bool> endedOnUiThread{false};
    std::atomic<std::uintptr_t> endResult{0};
    std::atomic<int> endCount{0};

private:
    Body m_body;
};

// Works in small steps until stopped, honouring pauses; gives 7.
std::shared_ptr<RecordingThread> MakeLoopingThread() {
    return std::make_shared<RecordingThread>([](RecordingThread& self) -> std::uintptr_t {
        // WaitWhilePaused blocks during a pause and gives false once a stop is requested, which is
        // the only way out of this loop.
        while (self.WaitWhilePaused()) {
            ++self.steps;
            std::this_thread::sleep_for(1ms);
        }
        return 7;
    });
}

// Never looks at its stop flag: blocks until the test lets it go.
std::shared_ptr<RecordingThread> MakeStuckThread(std::shared_future<void> release) {
    // The body keeps its own copy of the shared future, so the wait stays valid even if the worker
    // outlives the service.
    return std::make_shared<RecordingThread>([release](RecordingThread&) -> std::uintptr_t {
        release.wait();
        return 1;
    });
}

// The real message-callback service over the test's main loop, registered
// so that workers find it as they do in the program.
class ThreadServiceTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        // Registered before any worker starts, as the end of a worker is reported through this
        // service.
        m_callbacks = std::make_shared<QXWinMFCMessageCallbackService>();
        EXPECT_EQ(GetServiceManager().RegisterService<IQXMessageCallbackService>(m_callbacks), QXResult::Ok);
        ASSERT_EQ(m_callbacks->Initialize(), QXResult::Ok);
    }
    void TearDown() override {
        // Some tests have already ended the callback service themselves; TerminateAll must report
        // success in that case too. The main loop is taken down last.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }

    // What the stop order does before the thread service ends.
    void EndMessageCallbacks() { EXPECT_EQ(m_callbacks->Terminate(), QXResult::Ok); }

    std::shared_ptr<QXWinMFCMessageCallbackService> m_callbacks;
};

TEST_F(ThreadServiceTest, RunsOnABackgroundWorkerAndReportsTheEndOnTheUiThread) {
    QXThreadService service;
    int parameter = 0;
    auto thread = std::make_shared<RecordingThread>([](RecordingThread&) -> std::uintptr_t { return 42; });

    ASSERT_EQ(service.StartThread(thread, &parameter), QXResult::Ok);
    // Running the loop is what lets the end report reach the UI thread; a plain sleep here would
    // never see it.
    ASSERT_TRUE(RunUntil([&] { return thread->endCount.load() == 1; }));

    EXPECT_EQ(thread->runParameter.load(), &parameter);
    EXPECT_TRUE(thread->ranOffUiThread);
    EXPECT_EQ(thread->runNice, kBackgroundNice);
    EXPECT_TRUE(thread->endedOnUiThread);
    EXPECT_EQ(thread->endResult, 42u);
    EXPECT_EQ(service.GetThreadCount(), 0u);
    // Gives a second, mistaken report time to arrive before the count is checked again.
    RunFor(20ms);
    EXPECT_EQ(thread->endCount, 1);
}

TEST_F(ThreadServiceTest, PausedWorkerResumesAndAStopEndsItEvenWhilePaused) {
    QXThreadService service;
    auto thread = MakeLoopingThread();
    ASSERT_EQ(service.StartThread(thread, nullptr), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return thread->steps.load() > 0; }));

    EXPECT_EQ(thread->Pause(), QXResult::Ok);
    // Only the step already under way when the pause came may still end.
    const int pausedAt = thread->steps;
    RunFor(60ms);
    // With 1 ms steps, a worker that ignored the pause would add many steps in 60 ms, so a limit
    // of one extra step tells the two apart.
    EXPECT_LE(thread->steps, pausedAt + 1);
    EXPECT_EQ(thread->endCount, 0);

    EXPECT_EQ(thread->Resume(), QXResult::Ok);
    // Waiting for pausedAt + 1 would not prove the resume, since the step under way at the pause
    // could reach it; one more step can only come from a running worker.
    ASSERT_TRUE(RunUntil([&] { return thread->steps.load() > pausedAt + 1; }));

    EXPECT_EQ(thread->Pause(), QXResult::Ok);
    EXPECT_EQ(thread->Stop(), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return thread->endCount.load() == 1; }));
    // 7 is what the looping body returns after its loop, so the stop let the body finish in its
    // own way.
    EXPECT_EQ(thread->endResult, 7u);
    // Stop ends the worker without clearing the pause flag.
    EXPECT_TRUE(thread->IsPaused());
    EXPECT_EQ(service.GetThreadCount(), 0u);
}

TEST_F(ThreadServiceTest, TerminateStopsAndJoinsEveryWorkerWithoutReportingTheirEnds) {
    QXThreadService service;
    auto first = MakeLoopingThread();
    auto second = MakeLoopingThread();
    auto paused = MakeLoopingThread();
    for (const auto& thread : {first, second, paused})
        ASSERT_EQ(service.StartThread(thread, nullptr), QXResult::Ok);
    // Each worker must have entered its loop, so that Terminate meets running bodies and not
    // threads still starting.
    ASSERT_TRUE(RunUntil([&] { return first->steps > 0 && second->steps > 0 && paused->steps > 0; }));
    EXPECT_EQ(paused->Pause(), QXResult::Ok);
    ASSERT_EQ(service.GetThreadCount(), 3u);

    EndMessageCallbacks();
    // The count belongs to the whole process and other tests may have raised it, so only the
    // difference is compared.
    const std::size_t leftBefore = WorkersLeftRunning();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(service.Terminate(), QXResult::Ok);
    // A worker that misses the wait is reported on stderr; empty output means that each one
    // stopped in time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(WorkersLeftRunning(), leftBefore);

    EXPECT_EQ(service.GetThreadCount(), 0u);
    for (const auto& thread : {first, second, paused}) {
        EXPECT_TRUE(thread->IsStopRequested());
        // Terminate has returned, so a joined worker must already have left its body.
        EXPECT_TRUE(thread->returned);
    }
    // Any end report still queued would be delivered here, which makes the zero counts below
    // meaningful.
    RunUntilIdle();
    for (const auto& thread : {first, second, paused})
        EXPECT_EQ(thread->endCount, 0);
    // A service that has been terminated takes no new threads.
    EXPECT_EQ(service.StartThread(MakeLoopingThread(), nullptr), QXResult::NotAvailable);
}

// Even when the thread service ends while the callback window still exists,
// a worker that ends meanwhile does not wait for the (busy) UI thread.
TEST_F(ThreadServiceTest, TerminateBeforeTheCallbackWindowIsGoneStillJoins) {
    QXThreadService service(std::chrono::seconds(3));
    auto thread = MakeLoopingThread();
    ASSERT_EQ(service.StartThread(thread, nullptr), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return thread->steps.load() > 0; }));

    ::testing::internal::CaptureStderr();
    // This call occupies the UI thread, so a worker that waited for its end to be handled there
    // could not be joined before the 3 second limit.
    EXPECT_EQ(service.Terminate(), QXResult::Ok);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(thread->returned);
    // The callback service still works in this test, so a report posted during Terminate would
    // arrive now; none may.
    RunFor(20ms);
    EXPECT_EQ(thread->endCount, 0);
}

TEST_F(ThreadServiceTest, AWorkerThatIgnoresStopIsLeftDetachedAfterTheWait) {
    // The limit is set here because the message checked below quotes it as 2000 ms.
    QXThreadService service(std::chrono::seconds(2));
    std::promise<void> release;
    auto stuck = MakeStuckThread(release.get_future().share());
    auto wellBehaved = MakeLoopingThread();
    ASSERT_EQ(service.StartThread(stuck, nullptr), QXResult::Ok);
    ASSERT_EQ(service.StartThread(wellBehaved, nullptr), QXResult::Ok);
    // The stuck worker has no steps to count, so its "started" flag shows that its body has been
    // entered.
    ASSERT_TRUE(RunUntil([&] { return stuck->started && wellBehaved->steps > 0; }));

    EndMessageCallbacks();
    const std::size_t leftBefore = WorkersLeftRunning();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(service.Terminate(), QXResult::Ok);
    const std::string report = ::testing::internal::GetCapturedStderr();

    // Terminate came back while the stuck body was still blocked, and the
    // process knows a worker was left running (the program then ends
    // without running its static destructors).
    EXPECT_FALSE(stuck->returned);
    EXPECT_EQ(WorkersLeftRunning(), leftBefore + 1);
    EXPECT_TRUE(wellBehaved->returned);
    EXPECT_EQ(service.GetThreadCount(), 0u);
    EXPECT_NE(report.find("did not stop within 2000 ms"), std::string::npos) << report;
    // The search resumes one character after the first match, so finding nothing means that only
    // one worker was reported and the well-behaved one was not.
    EXPECT_EQ(report.find("did not stop", report.find("did not stop") + 1), std::string::npos) << report;

    // Lets the detached worker finish before the test ends. Its late return must still not lead to
    // an end report.
    release.set_value();
    ASSERT_TRUE(RunUntil([&] { return stuck->returned.load(); }));
    RunFor(20ms);
    EXPECT_EQ(stuck->endCount, 0);
    EXPECT_EQ(wellBehaved->endCount, 0);
}

TEST_F(ThreadServiceTest, StartRefusesAnEmptyThreadAndOneThatIsStillRunning) {
    QXThreadService service;
    EXPECT_EQ(service.StartThread(nullptr, nullptr), QXResult::NullArgument);
    EXPECT_EQ(service.GetThreadCount(), 0u);

    auto thread = MakeLoopingThread();
    ASSERT_EQ(service.StartThread(thread, nullptr), QXResult::Ok);
    // The refused second start must leave the first run alone: the count stays at one.
    EXPECT_EQ(service.StartThread(thread, nullptr), QXResult::NotAvailable);
    EXPECT_EQ(service.GetThreadCount(), 1u);

    EXPECT_EQ(thread->Stop(), QXResult::Ok);
    // The end report marks the point from which a restart is allowed; the stop request alone is
    // not enough, as the worker may still be in its body.
    ASSERT_TRUE(RunUntil([&] { return thread->endCount.load() == 1; }));
    // Once its end is handled the same object may run again.
    auto again = thread;
    EXPECT_EQ(service.StartThread(again, nullptr), QXResult::Ok);
    // The looping body leaves only on a stop request, so a second end shows that the restarted run
    // ended too.
    ASSERT_TRUE(RunUntil([&] { return thread->endCount.load() == 2; }));
}

} // namespace
