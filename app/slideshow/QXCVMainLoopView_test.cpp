#include "app/slideshow/testing/LoopViewTesting.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using slideshowtest::CountingLoopView;
using slideshowtest::FakePlatformCanvas;

namespace {

// A main-loop view over a fake platform view, with the event and
// message-callback services of the real program.
class MainLoopViewTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        events = std::make_shared<QXEventService>();
        EXPECT_EQ(GetServiceManager().RegisterService<IQXEventService>(events), QXResult::Ok);
        messages = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(messages->Initialize(), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
    }
    void TearDown() override {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }

    // Created and started, as the view service does it.
    std::shared_ptr<CountingLoopView> StartView() {
        auto view = std::make_shared<CountingLoopView>();
        int completions = 0;
        EXPECT_EQ(view->Create(L"Slideshow",
                               [&](const std::shared_ptr<IQXView>& made, QXResult result) {
                                   EXPECT_EQ(made.get(), static_cast<IQXView*>(view.get()));
                                   ++completions;
                                   return result;
                               }),
                  QXResult::Ok);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(view->OnViewCreated(view), QXResult::Ok);
        RunUntil([&] { return view->frames >= 3; });
        return view;
    }

    std::size_t ListenerCount(const char* name) {
        QXListenerList list;
        (void)events->GetListeners(name, list); // an unknown list stays empty
        return list.size();
    }

    FakePlatformCanvas platformCanvas;
    std::shared_ptr<QXEventService> events;
    std::shared_ptr<QXWinMFCMessageCallbackService> messages;
};

TEST_F(MainLoopViewTest, DestroyReturnsAtOnceAndTheWindowGoesOnTheUiThreadAfterTheLoopEnds) {
    auto view = StartView();
    EXPECT_EQ(view->begins, 1);
    EXPECT_GE(platformCanvas.made->invalidations, 3);
    EXPECT_EQ(ListenerCount(EQXView::kInterfaceName), 1u);
    EXPECT_EQ(ListenerCount(EQXApplicationClient::kInterfaceName), 1u);

    bool completed = false;
    bool completedOnUiThread = false;
    ASSERT_EQ(view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult result) {
        completed = result == QXResult::Ok;
        completedOnUiThread = platform::IsUiThread();
        return result;
    }),
              QXResult::Ok);
    // Nothing of the window has gone yet: the frame thread still has to see
    // the flag, and its message still has to run here.
    EXPECT_FALSE(platformCanvas.made->destroyed);
    EXPECT_EQ(ListenerCount(EQXView::kInterfaceName), 0u);
    // A second Destroy leaves the first completion to the ending thread.
    EXPECT_EQ(view->Destroy([](const std::shared_ptr<IQXView>&, QXResult r) {
        ADD_FAILURE() << "a second completion ran";
        return r;
    }),
              QXResult::NotAvailable);
    EXPECT_EQ(ListenerCount(EQXApplicationClient::kInterfaceName), 0u);

    ASSERT_TRUE(RunUntil([&] { return completed; }));
    EXPECT_TRUE(completedOnUiThread);
    EXPECT_TRUE(platformCanvas.made->destroyed);
    EXPECT_EQ(view->ends, 1);
    const int frames = view->frames;
    RunFor(50ms);
    EXPECT_EQ(view->frames, frames);
}

TEST_F(MainLoopViewTest, AnEmptyCompletionIsRefusedAndTheViewKeepsRunning) {
    auto view = StartView();
    EXPECT_EQ(view->Destroy({}), QXResult::NullArgument);
    const int frames = view->frames;
    ASSERT_TRUE(RunUntil([&] { return view->frames > frames + 2; }));
    EXPECT_EQ(view->Destroy([](const std::shared_ptr<IQXView>&, QXResult r) { return r; }), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return platformCanvas.made->destroyed.load(); }));
}

// What a watched view's frame thread did, and where the view ended; it
// outlives the view.
struct Watch {
    std::atomic<bool> holding{false}; // frames wait while set
    std::atomic<bool> entered{false};
    std::atomic<bool> frameReturned{false};
    std::atomic<int> begins{0};
    std::atomic<int> frames{0};
    std::atomic<int> endedOnUiThread{-1}; // -1 still there, then 0 or 1
};

// A view that never needs a frame unless woken.
class QuietLoopView final : public CountingLoopView {
protected:
    std::int64_t OnMainLoopQuietUntil() override { return kFrameLoopWhenWoken; }
};

TEST_F(MainLoopViewTest, AFrameThreadWithNothingToDoSleepsUntilAWakeANewSizeOrDestroy) {
    auto view = std::make_shared<QuietLoopView>();
    ASSERT_EQ(view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; }),
              QXResult::Ok);
    ASSERT_EQ(view->OnViewCreated(view), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return view->frames >= 1; }));
    RunFor(100ms);
    const int asleep = view->frames;
    RunFor(300ms); // about 18 frames' time
    EXPECT_EQ(view->frames, asleep);

    view->WakeFrameLoop();
    ASSERT_TRUE(RunUntil([&] { return view->frames == asleep + 1; }));
    view->SetViewSize(QXSize{640, 480});
    ASSERT_TRUE(RunUntil([&] { return view->frames == asleep + 2; }));
    view->SetViewSize(QXSize{640, 480}); // the same size again is nothing new
    RunFor(200ms);
    EXPECT_EQ(view->frames, asleep + 2);

    bool completed = false;
    ASSERT_EQ(view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult r) {
        completed = true;
        return r;
    }),
              QXResult::Ok);
    const bool ended = RunUntil([&] { return completed; }, 20s);
    EXPECT_TRUE(ended) << "the sleeping frame thread did not see Destroy";
    if (!ended) {
        view->WakeFrameLoop(); // let it end, so that the view can go
        ASSERT_TRUE(RunUntil([&] { return completed; }));
    }
    EXPECT_EQ(view->frames, asleep + 2);
    EXPECT_EQ(view->ends, 1);
}

// A main-loop view whose frames last while the watch holds them.
class WatchedLoopView final : public QXCVMainLoopView {
public:
    explicit WatchedLoopView(std::shared_ptr<Watch> watch) : m_watch(std::move(watch)) {}
    ~WatchedLoopView() override { m_watch->endedOnUiThread.store(platform::IsUiThread() ? 1 : 0); }
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>&) override { return QXResult::Ok; }

protected:
    bool OnMainLoopBegin() override {
        ++m_watch->begins;
        return true;
    }
    bool OnMainLoopFrame(std::int64_t) override {
        m_watch->entered.store(true);
        while (m_watch->holding.load())
            std::this_thread::sleep_for(1ms);
        ++m_watch->frames;
        m_watch->frameReturned.store(m_watch->entered.load());
        return true;
    }
    bool OnMainLoopEnd() override { return true; }

private:
    std::shared_ptr<Watch> m_watch;
};

// Created and started with its first frame held.
std::shared_ptr<WatchedLoopView> StartHeld(const std::shared_ptr<Watch>& watch) {
    watch->holding.store(true);
    auto view = std::make_shared<WatchedLoopView>(watch);
    EXPECT_EQ(view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; }),
              QXResult::Ok);
    EXPECT_EQ(view->OnViewCreated(view), QXResult::Ok);
    return view;
}

void PumpOnce() {
    (void)g_main_context_iteration(nullptr, FALSE); // whether there was work does not matter
}

// The view is let go on the UI thread while its frame thread is inside a
// frame, so the frame thread's hold is the last. The view still ends on the
// UI thread: destroyed and let go; destroyed, let go, and the message window
// closed before the frame ends; never destroyed, and the services (the
// event service holding it among its listeners) ended meanwhile, as after a
// test that stopped half-way or at the program's end.
TEST_F(MainLoopViewTest, AViewLetGoWhileItsFrameThreadIsInAFrameEndsOnTheUiThread) {
    enum class End { Destroyed, DestroyedMessagesClosed, ServicesEnded };
    struct Case {
        const char* name;
        End end;
    };
    for (const Case& c :
         {Case{"destroyed", End::Destroyed}, Case{"destroyed, messages closed", End::DestroyedMessagesClosed},
          Case{"services ended", End::ServicesEnded}}) {
        SCOPED_TRACE(c.name);
        // Services of the case's own, so that their end lets go of the view.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        auto caseEvents = std::make_shared<QXEventService>();
        EXPECT_EQ(GetServiceManager().RegisterService<IQXEventService>(caseEvents), QXResult::Ok);
        auto caseMessages = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(caseMessages->Initialize(), QXResult::Ok);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXMessageCallbackService>(caseMessages), QXResult::Ok);

        const auto watch = std::make_shared<Watch>();
        auto view = StartHeld(watch);
        ASSERT_TRUE(RunUntil([&] { return watch->entered.load(); }));
        bool completedOnUiThread = false;
        if (c.end != End::ServicesEnded) {
            ASSERT_EQ(view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult r) {
                completedOnUiThread = platform::IsUiThread();
                return r;
            }),
                      QXResult::Ok);
        }
        view.reset();
        if (c.end == End::DestroyedMessagesClosed) {
            EXPECT_EQ(caseMessages->Terminate(), QXResult::Ok); // registered still, but it takes no more work
        }
        if (c.end == End::ServicesEnded) {
            EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
            caseEvents.reset();
            caseMessages.reset();
        }
        EXPECT_EQ(watch->endedOnUiThread.load(), -1) << "the frame thread holds the view in its frame";
        watch->holding.store(false);
        ASSERT_TRUE(RunUntil([&] {
            // The program's end step: lets go on this thread what came back
            // when the UI thread took no more work.
            (void)QXCVMainLoopView::WaitForFrameThreads(0ms, {});
            return watch->endedOnUiThread.load() != -1;
        }));
        EXPECT_EQ(watch->endedOnUiThread.load(), 1);
        EXPECT_TRUE(watch->frameReturned.load());
        EXPECT_EQ(platformCanvas.made->destroyed.load(), c.end != End::ServicesEnded);
        EXPECT_EQ(completedOnUiThread, c.end != End::ServicesEnded);
        EXPECT_TRUE(QXCVMainLoopView::WaitForFrameThreads(60s, PumpOnce));
    }
}

TEST_F(MainLoopViewTest, WithoutAMessageCallbackServiceTheFrameThreadTakesNoStep) {
    // The frame thread could not hand its hold on the view back to the UI
    // thread, so it takes none; the window still goes on the UI thread.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    EXPECT_EQ(GetServiceManager().RegisterService<IQXEventService>(events), QXResult::Ok);
    const auto watch = std::make_shared<Watch>();
    auto view = StartHeld(watch);
    watch->holding.store(false);
    bool completedOnUiThread = false;
    ASSERT_EQ(view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult r) {
        completedOnUiThread = platform::IsUiThread();
        return r;
    }),
              QXResult::Ok);
    view.reset();
    EXPECT_TRUE(QXCVMainLoopView::WaitForFrameThreads(60s, PumpOnce));
    EXPECT_EQ(watch->endedOnUiThread.load(), 1);
    EXPECT_TRUE(completedOnUiThread);
    EXPECT_TRUE(platformCanvas.made->destroyed.load());
    EXPECT_EQ(watch->begins.load(), 0);
    EXPECT_EQ(watch->frames.load(), 0);
}

TEST_F(MainLoopViewTest, TheProgramsEndWaitsForADestroyedViewStillInItsLastFrame) {
    EXPECT_TRUE(QXCVMainLoopView::WaitForFrameThreads(0ms, {})) << "no thread runs yet";
    const auto watch = std::make_shared<Watch>();
    auto view = StartHeld(watch);
    ASSERT_TRUE(RunUntil([&] { return watch->entered.load(); }));
    ASSERT_EQ(view->Destroy([](const std::shared_ptr<IQXView>&, QXResult r) { return r; }), QXResult::Ok);
    view.reset(); // its thread holds it now, in its frame
    int pumped = 0;
    const auto pump = [&] {
        ++pumped;
        PumpOnce();
    };
    EXPECT_FALSE(QXCVMainLoopView::WaitForFrameThreads(30ms, pump));
    EXPECT_GT(pumped, 0);
    EXPECT_EQ(watch->endedOnUiThread.load(), -1);

    watch->holding.store(false);
    EXPECT_TRUE(QXCVMainLoopView::WaitForFrameThreads(60s, pump));
    // The window goes on this thread, and the view with it.
    EXPECT_TRUE(
        RunUntil([&] { return platformCanvas.made->destroyed.load() && watch->endedOnUiThread != -1; }));
    EXPECT_EQ(watch->endedOnUiThread.load(), 1);
}

TEST_F(MainLoopViewTest, ViewCreatedNoticesOfOtherViewsStartNothing) {
    auto view = std::make_shared<CountingLoopView>();
    auto other = std::make_shared<CountingLoopView>();
    EXPECT_EQ(view->OnViewCreated(nullptr), QXResult::NullArgument);
    EXPECT_EQ(view->OnViewCreated(other), QXResult::Ok);
    EXPECT_EQ(view->OnViewDestroying(nullptr), QXResult::NullArgument);
    RunFor(50ms);
    EXPECT_EQ(view->begins, 0);
}

TEST_F(MainLoopViewTest, WithoutAPlatformViewCreateFailsAndForwardsAnswerNotAvailable) {
    SetPlatformCanvasViewMaker({});
    auto view = std::make_shared<CountingLoopView>();
    EXPECT_EQ(view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; }),
              QXResult::False);
    bool bars = false;
    EXPECT_EQ(view->Activate(bars), QXResult::NotAvailable);
    EXPECT_EQ(view->Show(), QXResult::NotAvailable);
    EXPECT_EQ(view->Invalidate(), QXResult::NotAvailable);
    std::wstring name = L"x";
    EXPECT_EQ(view->GetViewString(name), QXResult::Ok);
    EXPECT_EQ(name, L"");
    // The listeners Create added go again with Destroy.
    EXPECT_EQ(view->Destroy([](const std::shared_ptr<IQXView>&, QXResult r) { return r; }), QXResult::Ok);
    EXPECT_EQ(ListenerCount(EQXView::kInterfaceName), 0u);
}

TEST_F(MainLoopViewTest, TheViewSizeIsReadAndWrittenAsOnePair) {
    auto view = std::make_shared<CountingLoopView>();
    EXPECT_EQ(view->GetViewSize().width, 0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const QXSize size = view->GetViewSize();
            // Every size written has height = width + 1.
            if (size.width != 0) {
                ASSERT_EQ(size.height, size.width + 1);
            }
        }
    });
    for (int i = 1; i < 20000; ++i)
        view->SetViewSize(QXSize{i, i + 1});
    done = true;
    reader.join();
    view->SetViewSize(QXSize{3840, 2160});
    EXPECT_EQ(view->GetViewSize().height, 2160);
}

} // namespace
