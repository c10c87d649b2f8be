/*
 * Drives the message-callback service from the UI thread and from workers, and checks when
 * handed-over work runs, on which thread, in what order, and what is dropped at either end of the
 * service's life. The fixture gives a test a fresh initialized service; the test posts, sends or
 * delays work through it and then runs the main loop, because posted and delayed work needs that
 * loop. Two tests talk to the window under the service directly instead. Much of the work captures
 * test locals by reference, so it has to have run or been dropped before the test body returns.
 */
#include "framework/core/win/QXWinMFCMessageCallbackService.h"

#include "framework/core/testing/TemporaryFolder.h"
#include "platform/UiThread.h"
#include "platform/WebView.h"
#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/WebTesting.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts its runs and notes the thread of the last one. The flag is written before the atomic
// count goes up, so whoever sees the new count also sees the flag that belongs to it.
class CountingCallback : public IQXMessageCallback {
public:
    QXResult Invoke() override {
        ranOnUiThread = platform::IsUiThread();
        ++count;
        return QXResult::Ok;
    }
    std::atomic<int> count{0};
    bool ranOnUiThread = false;
};

class MessageCallbackServiceTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        service = std::make_shared<QXWinMFCMessageCallbackService>();
        // A failed assertion in SetUp keeps the test body from running, so the bodies use the
        // service without checking it again.
        ASSERT_EQ(service->Initialize(), QXResult::Ok);
    }
    void TearDown() override {
        // Several tests have already terminated the service when they get here, so this also
        // checks that a second Terminate answers Ok. It comes before the base class takes its loop
        // down.
        EXPECT_EQ(service->Terminate(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }
    std::shared_ptr<QXWinMFCMessageCallbackService> service;
};

TEST_F(MessageCallbackServiceTest, SendOnTheUiThreadRunsInsideTheCall) {
    auto callback = std::make_shared<CountingCallback>();
    // With true the request is a send: on the UI thread the work runs before the call returns. No
    // loop runs in this test, so a request that was merely queued would leave both counts at 0.
    EXPECT_EQ(service->PostMessageCallback(callback, true), QXResult::Ok);
    EXPECT_EQ(callback->count, 1);

    int ran = 0;
    EXPECT_EQ(service->PostFunction(true, [&] { return ++ran; }), QXResult::Ok);
    EXPECT_EQ(ran, 1);
}

TEST_F(MessageCallbackServiceTest, PostedWorkRunsLaterInPostingOrder) {
    std::vector<int> order;
    EXPECT_EQ(service->PostFunction(false,
                                    [&] {
                                        order.push_back(1);
                                        return 1;
                                    }),
              QXResult::Ok);
    // The callback is posted between the two functions. Only the functions write to the order
    // vector, so the test checks their relative order and merely that the callback ran once.
    auto callback = std::make_shared<CountingCallback>();
    EXPECT_EQ(service->PostMessageCallback(callback, false), QXResult::Ok);
    EXPECT_EQ(service->PostFunction(false,
                                    [&] {
                                        order.push_back(2);
                                        return 1;
                                    }),
              QXResult::Ok);
    // Nothing has run the loop yet, so work found here would have run inside its posting call.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(callback->count, 0);
    RunUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(callback->count, 1);
}

TEST_F(MessageCallbackServiceTest, WorkFromWorkersRunsOnTheUiThread) {
    std::atomic<int> sentRan{0};
    // A plain bool is enough: it is written before the send returns to the worker and read after
    // the worker is joined.
    bool sentOnUi = false;
    auto callback = std::make_shared<CountingCallback>();
    std::thread worker([&] {
        EXPECT_EQ(service->PostFunction(true,
                                        [&] {
                                            sentOnUi = platform::IsUiThread();
                                            return ++sentRan;
                                        }),
                  QXResult::Ok);
        // The send returned, so its work is done.
        EXPECT_EQ(sentRan, 1);
        EXPECT_EQ(service->PostMessageCallback(callback, false), QXResult::Ok);
    });
    // The loop has to run before the join. The worker's send waits for the UI thread, so joining
    // first would leave each thread waiting for the other.
    EXPECT_TRUE(RunUntil([&] { return callback->count == 1; }));
    worker.join();
    EXPECT_TRUE(sentOnUi);
    EXPECT_TRUE(callback->ranOnUiThread);
}

TEST_F(MessageCallbackServiceTest, DelayedFunctionRunsOnceAfterItsDelay) {
    int ran = 0;
    // Taken before the request, so the measured time covers the whole delay and the lower bound of
    // 100 ms holds even if filing the work is slow.
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    EXPECT_EQ(service->PostFunctionAfter(100,
                                         [&] {
                                             waited = std::chrono::steady_clock::now() - start;
                                             return ++ran;
                                         }),
              QXResult::Ok);
    EXPECT_EQ(service->DelayedCount(), 1u);
    EXPECT_TRUE(RunUntil([&] { return ran == 1; }));
    EXPECT_GE(waited, 100ms);
    // Long enough for two more delays of 100 ms, so a timer that kept repeating would raise the
    // count above 1.
    RunFor(250ms);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(service->DelayedCount(), 0u);
}

TEST_F(MessageCallbackServiceTest, DelayedCallbackNeedsACallback) {
    // The null callback is refused when the request is made, not when the delay ends, and leaves
    // no entry behind in the count of delayed work.
    EXPECT_EQ(service->PostMessageCallbackAfter(nullptr, 10), QXResult::NullArgument);
    EXPECT_EQ(service->DelayedCount(), 0u);
}

TEST_F(MessageCallbackServiceTest, DelayedWorkMayScheduleMoreDelayedWork) {
    std::vector<int> order;
    EXPECT_EQ(service->PostFunctionAfter(10,
                                         [&] {
                                             order.push_back(1);
                                             // Files new delayed work while the service is running
                                             // delayed work. The inner function refers to the
                                             // test's own vector, not to the outer closure, so it
                                             // may run after the outer function is gone.
                                             EXPECT_EQ(service->PostFunctionAfter(10,
                                                                                  [&] {
                                                                                      order.push_back(2);
                                                                                      return 1;
                                                                                  }),
                                                       QXResult::Ok);
                                             return 1;
                                         }),
              QXResult::Ok);
    EXPECT_TRUE(RunUntil([&] { return order.size() == 2; }));
}

// Delayed work that waits for a worker which files delayed work of its own
// must not hold up that worker.
TEST_F(MessageCallbackServiceTest, DelayedWorkMayWaitForAWorkerFilingDelayedWork) {
    // Deferred serves as "not set yet": a wait on a future that came from a promise ends in ready
    // or timeout, so any other value shows that the delayed function has finished waiting.
    std::future_status status = std::future_status::deferred;
    auto callback = std::make_shared<CountingCallback>();
    // Declared outside the delayed function, which only starts it, so that the thread can be
    // joined after that function has returned.
    std::thread worker;
    EXPECT_EQ(service->PostFunctionAfter(
                  1,
                  [&] {
                      std::promise<void> filed;
                      auto done = filed.get_future();
                      // The promise moves into the thread, which therefore owns it until it has
                      // reported. The lambda is mutable because set_value changes the promise.
                      worker = std::thread([&, filed = std::move(filed)]() mutable {
                          EXPECT_EQ(service->PostFunctionAfter(1, [] { return 1; }), QXResult::Ok);
                          EXPECT_EQ(service->PostMessageCallbackAfter(callback, 1), QXResult::Ok);
                          filed.set_value();
                      });
                      // Blocks the UI thread inside delayed work. Were a lock needed for filing
                      // held while delayed work runs, the worker could not reach set_value and
                      // this would end in timeout after 5 s.
                      status = done.wait_for(5s);
                      return 1;
                  }),
              QXResult::Ok);
    // The limit is longer than the inner wait of 5 s, so a blocked worker shows up as a timeout
    // status in the next check and not as a loop that gave up first.
    ASSERT_TRUE(RunUntil([&] { return status != std::future_status::deferred; }, 10s));
    EXPECT_EQ(status, std::future_status::ready);
    // The worker's own callback can run only once the UI thread has left the waiting function and
    // is back in its loop.
    EXPECT_TRUE(RunUntil([&] { return callback->count == 1; }));
    worker.join();
}

TEST_F(MessageCallbackServiceTest, DispatchPendingRunsPostedWorkAndDropsDelayedWork) {
    int posted = 0;
    int delayed = 0;
    auto callback = std::make_shared<CountingCallback>();
    EXPECT_EQ(service->PostFunction(false, [&] { return ++posted; }), QXResult::Ok);
    EXPECT_EQ(service->PostFunctionAfter(20, [&] { return ++delayed; }), QXResult::Ok);
    EXPECT_EQ(service->PostMessageCallbackAfter(callback, 20), QXResult::Ok);

    // Runs the posted function within the call, without the main loop, and discards both delayed
    // entries in place of running them early.
    EXPECT_EQ(service->DispatchPendingMessages(), QXResult::Ok);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(service->DelayedCount(), 0u);
    // Five times the delay of 20 ms, so a timer that was still alive would have fired by now.
    RunFor(100ms);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(callback->count, 0);
}

TEST_F(MessageCallbackServiceTest, AfterTerminateNothingRunsAndEveryRequestAnswersOk) {
    int posted = 0;
    int delayed = 0;
    EXPECT_EQ(service->PostFunction(false, [&] { return ++posted; }), QXResult::Ok);
    EXPECT_EQ(service->PostFunctionAfter(10, [&] { return ++delayed; }), QXResult::Ok);
    // Ending the service outside a dispatch first runs what was posted, which brings the posted
    // count to 1, and drops the delayed function whose 10 ms are not over.
    EXPECT_EQ(service->Terminate(), QXResult::Ok);
    EXPECT_EQ(posted, 1); // already posted work still ran
    auto callback = std::make_shared<CountingCallback>();
    // From here on Ok means only that the request was taken without complaint. The counts below
    // show that neither posts, sends nor delayed work ran.
    EXPECT_EQ(service->PostMessageCallback(callback, false), QXResult::Ok);
    EXPECT_EQ(service->PostMessageCallback(callback, true), QXResult::Ok);
    EXPECT_EQ(service->PostFunction(true, [&] { return ++posted; }), QXResult::Ok);
    EXPECT_EQ(service->PostFunctionAfter(1, [&] { return ++delayed; }), QXResult::Ok);
    // Covers both the old delay of 10 ms and the new one of 1 ms.
    RunFor(60ms);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(callback->count, 0);
}

// The end of the run may come from posted work: the window goes while its
// own dispatch is under way.
TEST_F(MessageCallbackServiceTest, PostedWorkMayTerminateTheService) {
    std::vector<int> order;
    EXPECT_EQ(service->PostFunction(false,
                                    [&] {
                                        order.push_back(1);
                                        // Terminate is called from inside the dispatch that is
                                        // running this function. Unlike a Terminate from outside,
                                        // it does not run the remaining work: the second function
                                        // is already part of this dispatch and is dropped.
                                        EXPECT_EQ(service->Terminate(), QXResult::Ok);
                                        return 1;
                                    }),
              QXResult::Ok);
    EXPECT_EQ(service->PostFunction(false,
                                    [&] {
                                        order.push_back(
                                            2); // taken into the same dispatch: dropped with the window
                                        return 1;
                                    }),
              QXResult::Ok);
    RunUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1}));
}

TEST_F(MessageCallbackServiceTest, WorkerBlockedInSendIsReleasedByTerminate) {
    std::atomic<bool> entered{false};
    std::atomic<int> ran{0};
    // The UI thread is busy (it does not run the loop) while the worker sends;
    // then it terminates the service. The worker must come back.
    auto worker = std::async(std::launch::async, [&] {
        entered = true;
        EXPECT_EQ(service->PostFunction(true, [&] { return ++ran; }), QXResult::Ok);
        // A send after the end returns at once without running.
        EXPECT_EQ(service->PostFunction(true, [&] { return ++ran; }), QXResult::Ok);
        return true;
    });
    while (!entered)
        std::this_thread::yield();
    // The flag shows only that the worker is about to send. The pause gives it time to block in
    // the send, though the checks below hold whichever side comes first.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(service->Terminate(), QXResult::Ok);
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    // The first send may run once as the service ends or be dropped, depending on timing, so both
    // 0 and 1 are right. The second send starts after the first has returned and must add nothing.
    EXPECT_LE(ran, 1);
}

TEST_F(MessageCallbackServiceTest, WorkerSendingWhileTheWindowIsDestroyedNeverHangs) {
    // Many workers race their sends against the end of the service.
    std::atomic<int> ran{0};
    std::vector<std::future<void>> workers;
    for (int i = 0; i < 8; ++i) {
        // Eight workers make 200 sends each, 1600 in all. How many of them run depends on timing,
        // so the test checks their results and that the workers finish, not the run count.
        workers.push_back(std::async(std::launch::async, [&] {
            for (int n = 0; n < 200; ++n)
                EXPECT_EQ(service->PostFunction(true, [&] { return ++ran; }), QXResult::Ok);
        }));
    }
    // The loop serves sends for a while, so that Terminate meets workers in different states:
    // waiting in a send, between two sends, or past their last one.
    RunFor(20ms);
    EXPECT_EQ(service->Terminate(), QXResult::Ok);
    for (auto& w : workers)
        ASSERT_EQ(w.wait_for(5s), std::future_status::ready);
}

TEST(MessageCallbackServiceBeforeInitialize, RequestsAreDropped) {
    // There is no fixture here because the service must stay uninitialized, so the test names the
    // UI thread itself.
    platform::SetUiThreadToCurrent();
    QXWinMFCMessageCallbackService service;
    int ran = 0;
    EXPECT_EQ(service.PostFunction(true, [&] { return ++ran; }), QXResult::Ok);
    EXPECT_EQ(service.PostFunction(false, [&] { return ++ran; }), QXResult::Ok);
    // Gives a function that had been queued in spite of the missing window its chance to run, so
    // the zero below covers the post as well as the send.
    platform::testing::RunUntilIdle();
    EXPECT_EQ(ran, 0);
    std::wstring name;
    EXPECT_EQ(service.GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXWinMFCMessageCallbackService");
}

TEST(MessageCallbackWnd, UnknownOrEmptyMessagesAreNotHandled) {
    platform::SetUiThreadToCurrent();
    // The handler is called directly with hand-made payloads; no message passes through the loop.
    MessageCallbackWnd window;
    // The payload has the right type for its message but holds a null callback, which must be
    // answered with 0 and not invoked. The empty function below is the same case for the other
    // message.
    MessageCallbackWnd::Payload empty = std::shared_ptr<IQXMessageCallback>();
    EXPECT_EQ(window.OnMessage(kMessageRunCallback, empty), 0);
    MessageCallbackWnd::Payload noFunction = QXMessageFunction();
    EXPECT_EQ(window.OnMessage(kMessageRunFunction, noFunction), 0);
    MessageCallbackWnd::Payload unknownTimer = platform::MessageWindow::TimerId{12345};
    // A delayed-work message answers 1 even though nothing is filed under this timer id. The next
    // call passes the same payload with an unknown message number and gets 0, so the number
    // decides.
    EXPECT_EQ(window.OnMessage(kMessageRunDelayed, unknownTimer), 1);
    EXPECT_EQ(window.OnMessage(999, unknownTimer), 0);
}

// Work handed to the UI thread while a synchronous script call waits for the
// page runs after that call has returned, never inside it.
TEST_F(MessageCallbackServiceTest, WorkPostedDuringAScriptWaitRunsAfterIt) {
    ASSERT_TRUE(platform::testing::EnsureGtk()) << "no display: run the test under xvfb-run";
    qxtesting::TemporaryFolder folder;
    std::string path = platform::testing::WriteTextFile(folder.Path(), "page.html",
                                                        "<!DOCTYPE html><html><body></body></html>");
    platform::WebView view;
    // Far above the 300 ms the script keeps busy, so the call ends with the script's result and
    // not by its time limit.
    view.SetScriptTimeout(60s);
    int documents = 0;
    view.SetDocumentComplete([&](const std::string&) { ++documents; });
    view.LoadUri(platform::testing::FileUri(path));
    // The script needs a loaded page, so the loop runs until the document has been reported
    // complete once.
    ASSERT_TRUE(RunUntil([&] { return documents == 1; }, 60s));

    std::vector<std::string> order;
    // Posted before the script call, so it is already pending when that call starts waiting. A
    // wait that ran the normal queue would put it first in the order.
    EXPECT_EQ(service->PostFunction(false,
                                    [&] {
                                        order.push_back("function from UI thread");
                                        return 1;
                                    }),
              QXResult::Ok);
    auto callback = std::make_shared<CountingCallback>();
    // Holds the worker back until just before the script call, so that its post falls into the
    // script's busy time.
    std::atomic<bool> calling{false};
    std::thread worker([&] {
        while (!calling)
            std::this_thread::yield();
        EXPECT_EQ(service->PostMessageCallback(callback, false), QXResult::Ok);
    });
    calling = true;
    // The page keeps the call busy while the worker posts.
    platform::ScriptOutcome outcome =
        view.RunScript("var end = Date.now() + 300; while (Date.now() < end) {} 'ran'");
    order.push_back("script " + outcome.text);
    worker.join();
    // The join guarantees that the worker has posted by now. The count is still 0 because the loop
    // has not run since the script call returned.
    EXPECT_EQ(callback->count, 0);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2 && callback->count == 1; }));
    EXPECT_EQ(order, (std::vector<std::string>{"script ran", "function from UI thread"}));
    EXPECT_TRUE(callback->ranOnUiThread);
}

} // namespace

// Five workers post (now and then a send) while the UI thread closes the
// window: every request the window accepted runs before the close returns,
// each worker's work in its own order, and nothing runs after it.
TEST(MessageCallbackServiceClose, EveryAcceptedRequestRunsInOrderBeforeTheCloseReturns) {
    platform::SetUiThreadToCurrent();
    constexpr int kWorkers = 5;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        MessageCallbackWnd window;
        std::atomic<bool> closed{false};
        std::atomic<int> lateRuns{0};
        std::atomic<int> started{0};
        std::vector<std::vector<int>> ran(kWorkers); // written on the UI thread only
        std::vector<int> accepted(kWorkers, 0);      // each written by its worker only
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                started.fetch_add(1);
                for (int n = 0;; ++n) {
                    // The worker and item numbers are copied because both loop variables move on
                    // before the work runs; the shared vectors and counters are captured by
                    // reference.
                    QXMessageFunction work = [&, w, n] {
                        if (closed.load())
                            lateRuns.fetch_add(1);
                        ran[w].push_back(n);
                        return 1;
                    };
                    // Items 96, 193 and so on are sends, the others posts. The UI thread does not
                    // run its loop before the close, so a worker that reaches a send stays in it
                    // until Destroy deals with it. A refusal means the window is closed and ends
                    // the worker.
                    if (!window.Deliver(kMessageRunFunction, std::move(work), n % 97 == 96))
                        break;
                    // A count, not an index: if item 41 is accepted and item 42 refused, this
                    // stays at 42 and the expected list is 0 to 41.
                    accepted[w] = n + 1;
                }
            });
        }
        while (started.load() < kWorkers)
            std::this_thread::yield();
        // The pause cycles through 0, 200, 400, 600 and 800 microseconds, so over 20 rounds the
        // close meets queues of different lengths.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
        window.Destroy();
        // Set only after Destroy has returned, so work that sees it ran too late and is counted.
        closed = true;
        // Joining before the checks makes the workers' last writes to the accepted counts visible
        // here.
        for (auto& worker : workers)
            worker.join();
        EXPECT_EQ(lateRuns.load(), 0);
        for (int w = 0; w < kWorkers; ++w) {
            std::vector<int> expected(static_cast<size_t>(accepted[w]));
            for (int n = 0; n < accepted[w]; ++n)
                expected[static_cast<size_t>(n)] = n;
            // The sizes are compared first, so lost or extra work is reported as two numbers
            // before the contents are compared.
            ASSERT_EQ(ran[w].size(), expected.size()) << "worker " << w << " in round " << round;
            ASSERT_EQ(ran[w], expected) << "worker " << w << " in round " << round;
        }
    }
}
