// The bars' slide in full screen step by step, on a clock and a message
// queue of the test's own: the delay before a hide, the steps' interval,
// the share left after each step and the one layout request at the end of
// each slide.

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/view/QXToolbar.h"
#include "framework/view/QXViewActions.h"
#include "platform/MainFrameWindow.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/QXWinMFCApplicationBarService.h"
#include "shell/win/testing/BarWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Holds every delayed callback until the test runs it; anything else runs
// at once.
class HeldDelayedMessages final : public IQXMessageCallbackService {
public:
    struct Posted {
        std::shared_ptr<IQXMessageCallback> callback;
        int delayMs;
    };

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override {
        held.clear();
        return QXResult::Ok;
    }
    QXResult GetName(std::wstring& name) override {
        name = L"HeldDelayedMessages";
        return QXResult::Ok;
    }
    QXResult PostMessageCallback(std::shared_ptr<IQXMessageCallback> callback, bool) override {
        return callback ? callback->Invoke() : QXResult::NullArgument;
    }
    QXResult PostFunction(bool, QXMessageFunction function) override {
        return function ? static_cast<QXResult>(function()) : QXResult::NullArgument;
    }
    QXResult PostMessageCallbackAfter(std::shared_ptr<IQXMessageCallback> callback, int delayMs) override {
        held.push_back({std::move(callback), delayMs});
        return QXResult::Ok;
    }
    QXResult PostFunctionAfter(int, QXMessageFunction function) override {
        return function ? static_cast<QXResult>(function()) : QXResult::NullArgument;
    }
    QXResult DispatchPendingMessages() override { return QXResult::Ok; }

    // Takes the one callback held now.
    Posted TakeOne() {
        EXPECT_EQ(held.size(), 1u);
        if (held.empty())
            return {};
        Posted posted = held.front();
        held.erase(held.begin());
        return posted;
    }

    std::vector<Posted> held;
};

class ApplicationBarSlideTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        world = std::make_unique<shelltest::BarWorld>(96.0f, false, messages);
        // The bars' buttons: the navigation bar's own, one in the toolbar.
        for (std::shared_ptr<IQXAction> action : std::initializer_list<std::shared_ptr<IQXAction>>{
                 std::make_shared<QXActionNoAction>(), std::make_shared<QXActionPreviousView>(),
                 std::make_shared<QXActionReturnRootView>()})
            ASSERT_EQ(AddAction(action), QXResult::Ok);
        frame = std::make_shared<platform::MainFrameWindow>("slide", 640, 480);
        frame->Show();
        world->client->fullScreen = true;
        bars = std::make_shared<QXWinMFCApplicationBarService>(frame, [this] { return now; });
        ASSERT_EQ(bars->Initialize(), QXResult::Ok);
        ASSERT_EQ(bars->OnApplicationStarted(), QXResult::Ok);
        auto section = std::make_shared<QXToolbar>();
        ASSERT_EQ(section->Add(L"NoAction"), QXResult::Ok);
        ASSERT_EQ(bars->SetToolbars({{0, section}}), QXResult::Ok);
        // Shown at once at the start, in full screen too: one slide in.
        RunSlideToItsEnd(0, QXWinMFCApplicationBarService::kShowSeconds);
        world->client->layoutRequests = 0;
    }
    void TearDown() override {
        EXPECT_EQ(bars->Terminate(), QXResult::Ok);
        bars.reset();
        frame.reset();
        world.reset();
        GtkFixture::TearDown();
    }

    // Runs the slide posted last: its first step after `firstDelayMs`, then
    // a step every 16 ms of the clock until it ends `seconds` later. Checks
    // each delay, the share left after each step (the first only starts
    // the tween) and that the client is asked for a layout only by the last
    // step.
    void RunSlideToItsEnd(int firstDelayMs, float seconds) {
        HeldDelayedMessages::Posted posted = messages->TakeOne();
        ASSERT_TRUE(posted.callback);
        EXPECT_EQ(posted.delayMs, firstDelayMs) << "the first step";
        const int requests = world->client->layoutRequests;
        ASSERT_EQ(posted.callback->Invoke(), QXResult::Ok);
        EXPECT_FLOAT_EQ(bars->GetProgress(), 1.0f) << "the first step only starts the slide";
        const int steps =
            static_cast<int>(std::ceil(seconds * 1000 / QXWinMFCApplicationBarService::kStepMs));
        float previous = 1.0f;
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE(step);
            posted = messages->TakeOne();
            ASSERT_TRUE(posted.callback);
            EXPECT_EQ(posted.delayMs, 16);
            EXPECT_EQ(world->client->layoutRequests, requests) << "no layout while the bars slide";
            now += 16;
            ASSERT_EQ(posted.callback->Invoke(), QXResult::Ok);
            EXPECT_LT(bars->GetProgress(), previous);
            previous = bars->GetProgress();
        }
        EXPECT_FALSE(bars->IsSliding()) << "ended after " << steps << " steps of 16 ms";
        EXPECT_FLOAT_EQ(bars->GetProgress(), 0.0f);
        EXPECT_TRUE(messages->held.empty()) << "no step after the end";
        EXPECT_EQ(world->client->layoutRequests, requests + 1) << "one layout at the end";
    }

    std::shared_ptr<HeldDelayedMessages> messages = std::make_shared<HeldDelayedMessages>();
    std::unique_ptr<shelltest::BarWorld> world;
    std::shared_ptr<platform::MainFrameWindow> frame;
    std::uint32_t now = 5000;
    std::shared_ptr<QXWinMFCApplicationBarService> bars;
};

TEST_F(ApplicationBarSlideTest, AHideWaits200MsThenBothSlidesStepEvery16MsAndLayOutOnceAtTheEnd) {
    ASSERT_EQ(bars->SetVisible(false), QXResult::Ok);
    EXPECT_TRUE(bars->IsSliding());
    RunSlideToItsEnd(200, QXWinMFCApplicationBarService::kHideSeconds);
    bool visible = true;
    ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
    EXPECT_FALSE(visible);

    ASSERT_EQ(bars->SetVisible(true), QXResult::Ok);
    RunSlideToItsEnd(0, QXWinMFCApplicationBarService::kShowSeconds);
    ASSERT_EQ(bars->IsVisible(visible), QXResult::Ok);
    EXPECT_TRUE(visible);
}

// The touch mode, switched while the program runs, gives the bars' buttons
// the touch sizes at once (48 instead of 32 pixels at 96 dpi, the caption
// buttons 48 high instead of 32), and the normal sizes again.
TEST_F(ApplicationBarSlideTest, SwitchingTheTouchModeResizesTheBarsAtOnce) {
    const int top = bars->NavigationBar()->GetBarHeight();
    const int bottom = bars->Toolbar()->GetBarHeight();
    ASSERT_GT(top, 0);
    const struct {
        bool touch;
        int grownTop, grownBottom;
    } steps[] = {{true, 32, 16}, {false, 0, 0}};
    for (const auto& step : steps) {
        ASSERT_EQ(world->theme->EnableTouchUI(step.touch), QXResult::Ok);
        EXPECT_EQ(bars->NavigationBar()->GetBarHeight(), top + step.grownTop) << step.touch;
        EXPECT_EQ(bars->Toolbar()->GetBarHeight(), bottom + step.grownBottom) << step.touch;
        int height = 0;
        ASSERT_EQ(bars->GetBarHeight(1, height), QXResult::Ok);
        EXPECT_EQ(height, bottom + step.grownBottom);
    }
}

} // namespace
