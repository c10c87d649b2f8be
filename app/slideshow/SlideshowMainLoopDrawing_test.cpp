// The playback loop's drawing and where it makes its slides: what it
// clears, the worker it prepares on, and transitions shared with a loop
// that ends.
#include "app/slideshow/SlideshowMainLoop.h"

#include "app/slideshow/QXCVGraphics.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "app/slideshow/testing/SlideshowFakes.h"
#include "app/slideshow/testing/SlideshowLoopRig.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

using namespace slideshowtest;

namespace {

TEST(SlideshowTransitionConcurrency, ASlideshowStartedAsTheLastOneEndsRunsTransitionsOfItsOwn) {
    LoopRig rig(3, false, 32, 24);
    auto listed = MakePhotoSlideshowTransition(L"Dissolve");
    rig.world.transitions->all.push_back(listed);
    rig.world.transitions->current = L"Dissolve";
    LoopHandler otherHandler;
    std::mutex otherLock;
    std::vector<SlideshowSlide> otherSlides = rig.slides;
    SlideshowMainLoop other{otherHandler, otherLock, otherSlides, [] { return QXSize{32, 24}; }};
    rig.loop.RequestStart(0);
    other.RequestStart(1);
    std::atomic<int> running{2};
    const auto play = [&](SlideshowMainLoop& loop) {
        for (std::int64_t now = 0; now < 40000; now += 7)
            loop.Tick(now);
        --running;
    };
    std::thread ending([&] { play(rig.loop); });
    std::thread starting([&] { play(other); });
    while (running.load() > 0) {
        rig.world.messages->Pump();
        (void)rig.DrawNow();
        std::this_thread::yield();
    }
    ending.join();
    starting.join();
    rig.world.messages->Pump();
    EXPECT_GE(rig.handler.indexes.size(), 4u);
    EXPECT_GE(otherHandler.indexes.size(), 4u);
    ASSERT_TRUE(rig.loop.RunningTransition() && other.RunningTransition());
    EXPECT_NE(rig.loop.RunningTransition(), other.RunningTransition());
    EXPECT_NE(rig.loop.RunningTransition(), listed.get());
    EXPECT_NE(other.RunningTransition(), listed.get());
}

// A surface over pixels of its own that counts its clears.
class PixelGraphics final : public IQXGraphics {
public:
    PixelGraphics(int width, int height) : pixels(height, width, CV_8UC4, cv::Scalar::all(7)) {}
    class Surface final : public QXCVGraphics {
    public:
        explicit Surface(PixelGraphics& owner)
            : QXCVGraphics(owner.pixels.cols, owner.pixels.rows, owner.pixels.data), m_owner(owner) {}
        QXResult Clear() override {
            ++m_owner.clears;
            return QXCVGraphics::Clear();
        }

    private:
        PixelGraphics& m_owner;
    };
    QXResult CreateCVGraphics(std::shared_ptr<IQXCVGraphics>& surface) override {
        surface = std::make_shared<Surface>(*this);
        return QXResult::Ok;
    }
    QXResult BeginDraw() override { return QXResult::Ok; }
    QXResult EndDraw() override { return QXResult::Ok; }
    QXResult SetColor(std::uint32_t, float) override { return QXResult::Ok; }
    QXResult MeasureText(const std::wstring&, const QXRect&, QXPixelSize& size) override {
        size = QXPixelSize{};
        return QXResult::Ok;
    }
    QXResult DrawText(const std::wstring&, const QXRect&) override { return QXResult::Ok; }
    QXResult FillRect(const QXRect&, std::uint32_t, float) override { return QXResult::Ok; }

    cv::Mat pixels;
    int clears = 0;
};

// A frame that covers the whole surface is copied over what it held, with
// no clearing first; a surface larger than the frame (the canvas grew
// before the slides were made again) is cleared, so that no part of the
// last frame stays beside the new one.
TEST(SlideshowMainLoop, TheSurfaceIsClearedOnlyWhereTheFrameLeavesPartOfItUncovered) {
    struct Case {
        const char* what;
        cv::Size surface;
        int clears;
    };
    const Case cases[] = {
        {"the frame's size", {8, 6}, 0},
        {"wider and taller than the frame", {12, 9}, 1},
        {"taller only", {8, 7}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopRig rig(2);
        rig.UseTransition(1000, 50);
        rig.loop.RequestStart(0);
        rig.loop.Tick(0);
        rig.loop.Tick(16);
        auto graphics = std::make_shared<PixelGraphics>(c.surface.width, c.surface.height);
        ASSERT_EQ(rig.loop.Draw(graphics), QXResult::Ok);
        EXPECT_EQ(graphics->clears, c.clears);
        EXPECT_EQ(graphics->pixels.at<cv::Vec4b>(3, 4)[0], SlideRed(0));
        const cv::Vec4b corner = graphics->pixels.at<cv::Vec4b>(c.surface.height - 1, c.surface.width - 1);
        EXPECT_EQ(corner[0], c.clears == 0 ? SlideRed(0) : 0);
    }
}

// On a worker the slide images are made beside the frame thread, which
// only asks for them and never waits: while a slide is being made the
// frames go on, the photo on screen is not put up again at each of them,
// the still phase lasts until the next photo is made, and then the
// transition runs. The worker runs below the frame thread's priority,
// whatever priority the tests run at (one below which no thread can run
// leaves only that unchecked), and the image library's parallel loops
// inside a preparation run on it alone (not on the library's threads,
// which the frame would share).
TEST(SlideshowMainLoop, OnAWorkerTheFrameThreadNeverWaitsForASlideImage) {
    // The frame thread's priority: the one the tests were started at.
    const int frameNice = GetCurrentThreadNice();
    LoopRig rig(3, false, 64, 48, QXSlidePreparation::OnWorker);
    rig.UseTransition(100, 50);
    rig.UseFilters(1);
    rig.world.filters->current = L"Tag201";
    std::mutex mutex;
    std::condition_variable changed;
    int released = 0; // how many preparations may end
    int applied = 0;
    std::thread::id applier;
    int applierNice = 0;
    std::set<std::thread::id> loopThreads;
    rig.world.filters->all[0]->during = [&] {
        // Long enough a loop for the library's threads to take parts of it.
        cv::parallel_for_(cv::Range(0, 32), [&](const cv::Range& part) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (part.end - part.start)));
            std::lock_guard lock(mutex);
            loopThreads.insert(std::this_thread::get_id());
        });
        std::unique_lock lock(mutex);
        const int mine = ++applied;
        applier = std::this_thread::get_id();
        applierNice = GetCurrentThreadNice();
        changed.notify_all();
        // Held until the test lets it end; a frame thread that waited for
        // the preparation would stand here for twenty seconds.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return released >= mine; });
    };
    const auto appliedAtLeast = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return applied >= count; });
    };
    const auto release = [&](int count) {
        {
            std::lock_guard lock(mutex);
            released = count;
        }
        changed.notify_all();
    };
    // Ticks from `now` a frame at a time (the UI thread drawing after each)
    // until `done` or a minute has passed; the images drawn.
    std::int64_t now = 1000;
    const auto tickUntil = [&](const std::function<bool()>& done) {
        std::vector<std::shared_ptr<LQXCVImage>> drawn;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            rig.loop.Tick(now);
            now += 16;
            if (auto image = rig.DrawNow())
                drawn.push_back(image);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return drawn;
    };
    const auto start = std::chrono::steady_clock::now();
    rig.loop.RequestStart(0);
    rig.loop.Tick(now);
    now += 16;
    rig.loop.Tick(now); // asks for photo 0
    ASSERT_TRUE(appliedAtLeast(1));
    // Photo 0 is being made (and held): frames go on without it, past the
    // display time, and the transition does not begin.
    int frames = 0;
    EXPECT_TRUE(tickUntil([&] { return ++frames > 25; }).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
    // Photo 0 comes and goes up once; photo 1 is being made (and held).
    release(1);
    auto drawn = tickUntil([&] { return rig.world.filters->all[0]->Reds().size() == 2; });
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(RedOf(drawn.front()), SlideRed(0));
    frames = 0;
    drawn = tickUntil([&] { return ++frames > 25; });
    EXPECT_TRUE(drawn.empty()) << drawn.size() << " frames of the photo on screen";
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
    // Photo 1 comes: the transition runs.
    release(2);
    (void)tickUntil([&] { return rig.loop.GetState() == SlideshowMainLoop::Transition; });
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), (std::vector<int>{SlideRed(0), SlideRed(1)}));
    std::lock_guard lock(mutex);
    EXPECT_NE(applier, std::this_thread::get_id());
    EXPECT_EQ(loopThreads, std::set<std::thread::id>{applier});
    EXPECT_GE(applierNice, frameNice) << "the worker runs above the frame thread";
    if (frameNice >= kBackgroundNice)
        GTEST_SKIP() << "the tests run at nice " << frameNice
                     << ", the lowest priority, where no worker can run below the frame thread: that it "
                        "does is left unchecked (the rest was checked)";
    EXPECT_GT(applierNice, frameNice);
}

} // namespace
