// Work handed to the UI thread while a synchronous script call waits for the
// page runs after that call has returned, never inside it.

#include "framework/core/win/QXWinMFCMessageCallbackService.h"

#include "platform/WebView.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/WebTesting.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class RecordingCallback : public IQXMessageCallback {
public:
    // Only a reference is kept, so the vector passed in must outlive the callback. Nothing locks
    // it: the test relies on Invoke running on the UI thread, where the other entries are added
    // too.
    explicit RecordingCallback(std::vector<std::string>& order) : m_order(order) {}
    QXResult Invoke() override {
        m_order.push_back("callback from worker");
        return QXResult::Ok;
    }

private:
    std::vector<std::string>& m_order;
};

class ScriptWaitHoldTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        service = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(service->Initialize(), QXResult::Ok);
    }
    void TearDown() override {
        service->Terminate();
        GtkFixture::TearDown();
    }
    std::shared_ptr<QXWinMFCMessageCallbackService> service;
};

TEST_F(ScriptWaitHoldTest, CallbacksPostedDuringAScriptWaitRunAfterIt) {
    platform::testing::TemporaryFolder folder;
    std::string path = platform::testing::WriteTextFile(folder.Path(), "page.html",
                                                        "<!DOCTYPE html><html><body></body></html>");
    platform::WebView view;
    int documents = 0;
    view.SetDocumentComplete([&](const std::string&) { ++documents; });
    view.LoadUri(platform::testing::FileUri(path));
    // The page must have loaded before the script runs, so that no load is still pending when the
    // order is recorded.
    ASSERT_TRUE(RunUntil([&] { return documents == 1; }, 60s));

    std::vector<std::string> order;
    // Queued before the script starts, so it is already waiting throughout the call and would be
    // recorded first if the wait let it run.
    service->PostFunction(false, [&] {
        order.push_back("function from UI thread");
        return 1;
    });
    std::atomic<bool> calling{false};
    std::atomic<bool> posted{false};
    // Spins until just before RunScript, so this post falls in or right around the call, behind
    // the function queued above.
    std::thread worker([&] {
        while (!calling)
            std::this_thread::yield();
        service->PostMessageCallback(std::make_shared<RecordingCallback>(order), false);
        posted = true;
    });
    calling = true;
    // The page keeps the call busy until the worker has posted.
    platform::ScriptOutcome outcome =
        view.RunScript("var end = Date.now() + 300; while (Date.now() < end) {} 'ran'");
    // Recorded straight after the return: an entry ahead of "script ran" means that work ran
    // inside the wait.
    order.push_back("script " + outcome.text);
    // Joined before the assertions, because a failing ASSERT returns from the test and destroying
    // a joinable thread ends the process.
    worker.join();
    ASSERT_TRUE(posted);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order,
              (std::vector<std::string>{"script ran", "function from UI thread", "callback from worker"}));
}

} // namespace
