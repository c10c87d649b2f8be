#pragma once

// A real view service holding a plain root page, ready to show slideshows.

#include "app/slideshow/QXFrameClock.h"
#include "app/slideshow/testing/ViewStackFakes.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace slideshowtest {

// Frame times advance by whole frames with a short real pause per frame,
// so playback runs many times faster than real time and never depends on
// the machine's speed.
class SteppingClock final : public IQXFrameClock {
public:
    double Now() override { return m_now.load(); }
    void SleepUntil(double when) override {
        m_now.store(when);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<double> m_now{1.0};
};

// Registers a new view service as `views` whose "PhotoSlideshow" views are
// made by `makeSlideshow`, and shows its "Plain" root page.
inline void StackSlideshowViews(std::shared_ptr<QXViewService>& views,
                                std::function<std::shared_ptr<IQXView>()> makeSlideshow) {
    views = std::make_shared<QXViewService>([](std::uint32_t) { return true; });
    ASSERT_EQ(views->Initialize(), QXResult::Ok);
    ASSERT_EQ(GetServiceManager().RegisterService<IQXViewService>(views), QXResult::Ok);
    ASSERT_EQ(views->RegisterViewBuilder(
                  std::make_shared<ViewBuilderOf>(L"Plain", [] { return std::make_shared<PlainView>(); })),
              QXResult::Ok);
    ASSERT_EQ(views->RegisterViewBuilder(
                  std::make_shared<ViewBuilderOf>(L"PhotoSlideshow", std::move(makeSlideshow))),
              QXResult::Ok);
    ASSERT_EQ(views->ShowView(L"Plain", L""), QXResult::Ok);
}

} // namespace slideshowtest
