#pragma once

// A real view service holding a plain root page, ready to show slideshows.

#include "app/slideshow/QXFrameClock.h"
#include "app/slideshow/testing/ViewStackFakes.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace slideshowtest {

// Frame times advance by whole frames (or to the end of a quiet time) with a
// short real pause per sleep, so playback runs many times faster than real
// time and never depends on the machine's speed. A sleep without end waits
// for a wake.
class SteppingClock final : public IQXFrameClock {
public:
    double Now() override { return m_now.load(); }
    bool SleepUntil(double when) override {
        std::unique_lock lock(m_mutex);
        if (std::isinf(when)) {
            m_wakes.wait(lock, [this] { return m_woken; });
        } else if (!m_woken) {
            m_now.store(std::max(m_now.load(), when));
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        const bool woken = m_woken;
        m_woken = false;
        return woken;
    }
    void Wake() override {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_wakes.notify_all();
    }

private:
    std::atomic<double> m_now{1.0};
    std::mutex m_mutex;
    std::condition_variable m_wakes;
    bool m_woken = false;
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
