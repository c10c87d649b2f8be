#include "app/pages/QXGlimmerboxApplicationActivity.h"

#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"

#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

class FirstViewProbe : public QXAction {
public:
    FirstViewProbe() : QXAction(L"ShowView", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override {
        runs.push_back(arguments);
        onUiThread = platform::IsUiThread();
        at = std::chrono::steady_clock::now();
        return QXResult::Ok;
    }
    std::vector<std::wstring> runs;
    bool onUiThread = false;
    std::chrono::steady_clock::time_point at;
};

class PostStartTest : public platform::testing::MainLoopFixture {
protected:
    void TearDown() override {
        GetServiceManager().TerminateAll();
        MainLoopFixture::TearDown();
    }
    QXGlimmerboxApplicationActivity activity;
};

TEST_F(PostStartTest, ShowsTheHomeViewAMomentLaterOnTheUiThread) {
    auto& manager = GetServiceManager();
    manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>());
    manager.RegisterService<IQXMessageCallbackService>(std::make_shared<QXWinMFCMessageCallbackService>());
    manager.InitializeAll();
    auto probe = std::make_shared<FirstViewProbe>();
    ASSERT_EQ(AddAction(probe), QXResult::Ok);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(activity.OnPostStartApplication(), QXResult::Ok);
    RunUntilIdle();
    EXPECT_TRUE(probe->runs.empty());
    ASSERT_TRUE(RunUntil([&] { return !probe->runs.empty(); }));
    EXPECT_GE(probe->at - start, 100ms);
    EXPECT_EQ(probe->runs, (std::vector<std::wstring>{L"Home"}));
    EXPECT_TRUE(probe->onUiThread);
    RunFor(150ms);
    EXPECT_EQ(probe->runs.size(), 1u);
}

TEST_F(PostStartTest, WithoutAShowViewActionTheDelayedRequestDoesNothing) {
    auto& manager = GetServiceManager();
    manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>());
    auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
    manager.RegisterService<IQXMessageCallbackService>(messages);
    manager.InitializeAll();
    EXPECT_EQ(activity.OnPostStartApplication(), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return messages->DelayedCount() == 0; }));
}

TEST_F(PostStartTest, CreateRegistersTheActionService) {
    ASSERT_EQ(activity.OnCreate(), QXResult::Ok);
    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    std::wstring name;
    actions->GetName(name);
    EXPECT_EQ(name, L"QXActionService");
}

TEST_F(PostStartTest, WithoutMessageCallbacksNothingIsAskedFor) {
    EXPECT_EQ(activity.OnPostStartApplication(), QXResult::NotAvailable);
}

} // namespace

namespace {

TEST(GlimmerboxActivityCreate, RegistersTheTransitionService) {
    QXGlimmerboxApplicationActivity activity;
    ASSERT_EQ(activity.OnCreateApplication(), QXResult::Ok);
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    EXPECT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
    std::wstring name;
    ASSERT_TRUE(transitions);
    EXPECT_EQ(transitions->GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"QXPhotoSlideshowTransitionService");
    GetServiceManager().TerminateAll();
}

} // namespace
