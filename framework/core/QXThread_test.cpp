#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThread.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/testing/QXBareActivity.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace {

class IdleThread final : public QXThread {
public:
    QXResult Run(void*, std::uintptr_t&) override { return QXResult::Ok; }
    QXResult OnRunEnd(std::uintptr_t) override { return QXResult::Ok; }
};

TEST(QXThreadTest, PauseAndStopAreIndependentFlags) {
    IdleThread thread;
    EXPECT_EQ(thread.Pause(), QXResult::Ok);
    EXPECT_TRUE(thread.IsPaused());
    EXPECT_EQ(thread.Resume(), QXResult::Ok);
    EXPECT_FALSE(thread.IsPaused());
    EXPECT_FALSE(thread.IsStopRequested());

    EXPECT_EQ(thread.Pause(), QXResult::Ok);
    EXPECT_EQ(thread.Stop(), QXResult::Ok);
    EXPECT_TRUE(thread.IsStopRequested());
    EXPECT_TRUE(thread.IsPaused());
    // A stopped body does not go on, paused or not.
    EXPECT_FALSE(thread.WaitWhilePaused());
}

// A body parked in a pause is let go by Resume (goes on) and by Stop (ends):
// stopping a paused worker must never leave it waiting.
TEST(QXThreadTest, WaitWhilePausedEndsOnResumeAndOnStop) {
    for (bool stop : {false, true}) {
        IdleThread thread;
        EXPECT_EQ(thread.Pause(), QXResult::Ok);
        std::promise<void> waiting;
        auto outcome = std::async(std::launch::async, [&] {
            waiting.set_value();
            return thread.WaitWhilePaused();
        });
        waiting.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        if (stop)
            EXPECT_EQ(thread.Stop(), QXResult::Ok);
        else
            EXPECT_EQ(thread.Resume(), QXResult::Ok);
        const bool released = outcome.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!released) {
            EXPECT_EQ(thread.Resume(), QXResult::Ok);
        } // let the waiter go so that the test can end
        ASSERT_TRUE(released);
        EXPECT_EQ(outcome.get(), !stop);
    }
}

TEST(QXThreadTest, CommonActivityRegistersTheThreadService) {
    QXBareActivity activity;
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXThreadService> service;
    ASSERT_EQ(GetThreadService(service), QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(service->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXThreadService");
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    EXPECT_EQ(GetThreadService(service), QXResult::False);
}

} // namespace
