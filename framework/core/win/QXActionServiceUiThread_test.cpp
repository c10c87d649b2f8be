/*
 * Tests how action texts travel from parsing through the action service and the message-callback
 * service to an action running on the UI thread. The fixture registers both services and three
 * recording actions, and each test compares what those actions recorded with the text it sent.
 * Waited calls must have run by the time they return, while queued ones need the main loop to be
 * pumped first. The source rectangle is global state that a run reads and that is cleared
 * afterwards, so the fixture resets it between tests.
 */
#include "framework/core/QXActionService.h"
#include "framework/core/QXActionText.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"

#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records every run: the argument text, whether it ran on the UI thread and
// the source rectangle it saw.
class RecordingAction : public QXAction {
public:
    RecordingAction(const wchar_t* name, QXResult result = QXResult::Ok)
        : QXAction(name, kFrameworkActionOwner), m_result(result) {}

    // The three vectors grow together under one lock, so the same index in each describes the same
    // run. The rectangle is copied during the run because the service clears it afterwards.
    QXResult Execute(const std::wstring& arguments) override {
        std::lock_guard lock(m_mutex);
        m_runs.push_back(arguments);
        m_onUiThread.push_back(platform::IsUiThread());
        m_sourceRects.push_back(ToolbarButtonAnchorRect);
        return m_result;
    }
    // Returns a copy made under the lock, so a worker thread can look at the runs while the UI
    // thread may be adding one.
    std::vector<std::wstring> Runs() {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }
    std::vector<bool> OnUiThread() {
        std::lock_guard lock(m_mutex);
        return m_onUiThread;
    }
    std::vector<QXRect> SourceRects() {
        std::lock_guard lock(m_mutex);
        return m_sourceRects;
    }

private:
    QXResult m_result;
    std::mutex m_mutex;
    std::vector<std::wstring> m_runs;
    std::vector<bool> m_onUiThread;
    std::vector<QXRect> m_sourceRects;
};

// The base fixture is set up first and torn down last, so the services start and end while its
// main loop is there. The actions are added after InitializeAll, through the registered action
// service.
class ActionServiceOnUiThreadTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(
                      std::make_shared<QXWinMFCMessageCallbackService>()),
                  QXResult::Ok);
        ASSERT_EQ(manager.InitializeAll(), QXResult::Ok);
        ASSERT_EQ(AddAction(showView), QXResult::Ok);
        ASSERT_EQ(AddAction(failing), QXResult::Ok);
        ASSERT_EQ(AddAction(unicode), QXResult::Ok);
    }
    void TearDown() override {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        // The rectangle is a global, so a value left by one test would otherwise be seen by the
        // next.
        ToolbarButtonAnchorRect = QXRect{};
        MainLoopFixture::TearDown();
    }
    std::shared_ptr<RecordingAction> showView = std::make_shared<RecordingAction>(L"ShowView");
    std::shared_ptr<RecordingAction> failing =
        std::make_shared<RecordingAction>(L"Failing", QXResult::InvalidArgument);
    // The name mixes ASCII, other BMP characters and one beyond the BMP, which takes two wchar_t
    // units where wchar_t is 16 bits wide and one where it is 32.
    std::shared_ptr<RecordingAction> unicode =
        std::make_shared<RecordingAction>(L"Zeige\u00c4\u540d\U0001F4F7");
};

// The rows pin the split rule: the name ends at the first opening bracket and the arguments run to
// a closing bracket that must be the last character. "ShowView((b)" therefore gives "ShowView" and
// "(b", while "ShowView(b)c" has no final bracket and stays whole as a name. Nothing is trimmed
// and case matters, so "ShowView (b)" looks for a name with a trailing space and finds none.
TEST_F(ActionServiceOnUiThreadTest, ActionTextsSplitFindAndRunAsTheTableSays) {
    // With the long brackets joined, one is taken from each end, leaving 99,999 of each kind,
    // 199,998 characters of arguments, and an empty name.
    const std::wstring longArguments(200000, L'x');
    const std::wstring manyOpen(100000, L'(');
    const std::wstring manyClose(100000, L')');
    struct Row {
        std::wstring text;
        std::wstring name;
        std::wstring arguments;
        QXResult result;
        RecordingAction* runs; // the action that must have run, or none
    };
    const std::vector<Row> table = {
        {L"ShowView(PhotoAlbum|dropbox|1234)", L"ShowView", L"PhotoAlbum|dropbox|1234", QXResult::Ok,
         showView.get()},
        {L"ShowView", L"ShowView", L"", QXResult::Ok, showView.get()},
        {L"ShowView()", L"ShowView", L"", QXResult::Ok, showView.get()},
        {L"ShowView(x||y)", L"ShowView", L"x||y", QXResult::Ok, showView.get()},
        {L"ShowView(b(c))", L"ShowView", L"b(c)", QXResult::Ok, showView.get()},
        {L"ShowView((b)", L"ShowView", L"(b", QXResult::Ok, showView.get()},
        {L"ShowView(b))", L"ShowView", L"b)", QXResult::Ok, showView.get()},
        {L"ShowView(()", L"ShowView", L"(", QXResult::Ok, showView.get()},
        {L"ShowView( a )", L"ShowView", L" a ", QXResult::Ok, showView.get()},
        {L"ShowView(a\nb)", L"ShowView", L"a\nb", QXResult::Ok, showView.get()},
        {L"ShowView(" + longArguments + L")", L"ShowView", longArguments, QXResult::Ok, showView.get()},
        {L"Zeige\u00c4\u540d\U0001F4F7(\u00e9|\u65e5)", L"Zeige\u00c4\u540d\U0001F4F7", L"\u00e9|\u65e5",
         QXResult::Ok, unicode.get()},
        // The action's own failure does not reach the caller.
        {L"Failing(1)", L"Failing", L"1", QXResult::Ok, failing.get()},
        // Unknown names, including every text that leaves an odd name.
        {L"Unknown(1)", L"Unknown", L"1", QXResult::NotFound, nullptr},
        {L"", L"", L"", QXResult::NotFound, nullptr},
        {L"(", L"(", L"", QXResult::NotFound, nullptr},
        {L")", L")", L"", QXResult::NotFound, nullptr},
        {L"()", L"", L"", QXResult::NotFound, nullptr},
        {L"(x)", L"", L"x", QXResult::NotFound, nullptr},
        {L")(", L")(", L"", QXResult::NotFound, nullptr},
        {L"ShowView(", L"ShowView(", L"", QXResult::NotFound, nullptr},
        {L"ShowView)", L"ShowView)", L"", QXResult::NotFound, nullptr},
        {L"ShowView(b)c", L"ShowView(b)c", L"", QXResult::NotFound, nullptr},
        {L"ShowView (b)", L"ShowView ", L"b", QXResult::NotFound, nullptr},
        {L"showview(b)", L"showview", L"b", QXResult::NotFound, nullptr},
        {L"Show\u00c4View(b)", L"Show\u00c4View", L"b", QXResult::NotFound, nullptr},
        {manyOpen, manyOpen, L"", QXResult::NotFound, nullptr},
        {manyClose, manyClose, L"", QXResult::NotFound, nullptr},
        {manyOpen + manyClose, L"", manyOpen.substr(1) + manyClose.substr(1), QXResult::NotFound, nullptr},
    };

    for (const auto& row : table) {
        // The trace shows the full length but at most 40 characters of the text, as some rows hold
        // 200,000 or more.
        SCOPED_TRACE(::testing::Message() << "row text of " << row.text.size()
                                          << " chars: " << ::testing::PrintToString(row.text.substr(0, 40)));
        std::wstring name, arguments;
        // Parsing succeeds for every row, even the empty text; an unknown name shows up later, as
        // NotFound from ExecuteAction.
        ASSERT_TRUE(ParseActionString(row.text.c_str(), name, arguments));
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(arguments, row.arguments);

        // Summing the runs of the three actions also catches an extra run by an action the row
        // does not name.
        auto before = showView->Runs().size() + failing->Runs().size() + unicode->Runs().size();
        EXPECT_EQ(ExecuteAction(row.text.c_str()), row.result);
        auto after = showView->Runs().size() + failing->Runs().size() + unicode->Runs().size();
        if (row.runs) {
            ASSERT_EQ(after, before + 1);
            // If a different action had run, the sum would still fit but this list could be empty,
            // and back() on an empty vector is undefined.
            ASSERT_FALSE(row.runs->Runs().empty());
            EXPECT_EQ(row.runs->Runs().back(), row.arguments);
        } else {
            EXPECT_EQ(after, before);
        }
    }
    // Nothing was left queued by the unknown texts.
    auto ran = showView->Runs().size() + failing->Runs().size() + unicode->Runs().size();
    RunUntilIdle();
    EXPECT_EQ(showView->Runs().size() + failing->Runs().size() + unicode->Runs().size(), ran);
}

TEST_F(ActionServiceOnUiThreadTest, QueuedActionsRunLaterInOrderAndWaitedOnesInsideTheCall) {
    EXPECT_EQ(ExecuteActionAsync(L"ShowView(1)"), QXResult::Ok);
    EXPECT_EQ(ExecuteActionAsync(L"ShowView(2)"), QXResult::Ok);
    // Even when called from the UI thread, an async request waits for the loop instead of running
    // inside the call.
    EXPECT_TRUE(showView->Runs().empty());
    // The name is looked up during the call, so an unknown one is reported at once and adds
    // nothing to the queue.
    EXPECT_EQ(ExecuteActionAsync(L"Unknown(3)"), QXResult::NotFound);
    RunUntilIdle();
    EXPECT_EQ(showView->Runs(), (std::vector<std::wstring>{L"1", L"2"}));

    EXPECT_EQ(ExecuteAction(L"Failing(x)"), QXResult::Ok);
    // No loop is pumped between the call and this check, so the waited action must have run inside
    // ExecuteAction.
    EXPECT_EQ(failing->Runs(), (std::vector<std::wstring>{L"x"}));
    EXPECT_EQ(failing->OnUiThread(), (std::vector<bool>{true}));
}

TEST_F(ActionServiceOnUiThreadTest, ActionsFromWorkersRunOnTheUiThread) {
    std::atomic<bool> queued{false};
    auto worker = std::async(std::launch::async, [&] {
        // Blocks until the UI thread has run it.
        EXPECT_EQ(ExecuteAction(L"ShowView(waited)"), QXResult::Ok);
        // The queued action has not been requested yet, so exactly one run is expected here. The
        // result goes back through the future and is checked on the test's thread.
        bool ranBeforeReturn = showView->Runs() == std::vector<std::wstring>{L"waited"};
        EXPECT_EQ(ExecuteActionAsync(L"ShowView(queued)"), QXResult::Ok);
        EXPECT_EQ(ExecuteAction(L"Nothing(here)"), QXResult::NotFound);
        queued = true;
        return ranBeforeReturn;
    });
    // The loop has to be pumped before the future is waited on: the worker is blocked until the UI
    // thread runs its first action. Both conditions are needed, since the queued action may run
    // before or after the worker sets the flag.
    ASSERT_TRUE(RunUntil([&] { return queued && showView->Runs().size() == 2; }));
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(worker.get());
    EXPECT_EQ(showView->Runs(), (std::vector<std::wstring>{L"waited", L"queued"}));
    EXPECT_EQ(showView->OnUiThread(), (std::vector<bool>{true, true}));
}

TEST_F(ActionServiceOnUiThreadTest, SourceRectangleIsSeenByTheActionAndClearedAfterIt) {
    const QXRect button{10, 20, 42, 52};
    ToolbarButtonAnchorRect = button;
    ASSERT_EQ(ExecuteActionAsync(L"ShowView(menu)"), QXResult::Ok);
    EXPECT_EQ(ToolbarButtonAnchorRect, button); // queuing leaves it alone
    RunUntilIdle();
    // The rectangle was set before queuing and is still there when the action runs, so the single
    // recorded value equals it.
    EXPECT_EQ(showView->SourceRects(), (std::vector<QXRect>{button}));
    EXPECT_EQ(ToolbarButtonAnchorRect, QXRect{});
    EXPECT_TRUE(ToolbarButtonAnchorRect.IsEmpty());

    // Also after an action that failed.
    ToolbarButtonAnchorRect = button;
    EXPECT_EQ(ExecuteAction(L"Failing()"), QXResult::Ok);
    EXPECT_EQ(ToolbarButtonAnchorRect, QXRect{});
}

// Uses a service of its own, outside the service manager, so that resetting the pointer gives up
// the test's hold on it while the request is still queued.
TEST_F(ActionServiceOnUiThreadTest, QueuedActionOutlivesItsRegistry) {
    auto service = std::make_shared<QXActionService>();
    auto action = std::make_shared<RecordingAction>(L"Lonely");
    std::weak_ptr<RecordingAction> watch = action;
    // Moving the pointer in leaves the test with only the weak one, so whatever keeps the action
    // alive from here on is not the test.
    EXPECT_EQ(service->RegisterAction(std::move(action)), QXResult::Ok);
    ASSERT_EQ(service->ExecuteAction(L"Lonely(late)", true), QXResult::Ok);
    service.reset();
    ASSERT_FALSE(watch.expired());
    // This strong reference keeps the action readable after the queue has let go of it. It must be
    // dropped before the last check, or the weak pointer could not expire.
    auto held = watch.lock();
    RunUntilIdle();
    EXPECT_EQ(held->Runs(), (std::vector<std::wstring>{L"late"}));
    held.reset();
    EXPECT_TRUE(watch.expired()); // released once it has run
}

} // namespace
