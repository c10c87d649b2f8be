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

TEST(SlideshowMainLoop, PlaysEachSlideStillThenThroughItsTransitionAndWrapsToTheFirst) {
    LoopRig rig(3);
    auto transition = rig.UseTransition(100, 50);
    rig.UseFilters(4); // a random filter for every slide
    rig.loop.RequestStart(1);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Idle);

    rig.loop.Tick(1000);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
    EXPECT_FALSE(rig.loop.IsStartRequested());
    EXPECT_EQ(rig.handler.indexes, std::vector<std::int32_t>{1});

    std::vector<int> shownReds;  // the slide of every still frame drawn
    std::vector<int> changeReds; // the incoming slide put up at each change
    std::int64_t now = 1000;
    int previousNextTag = -1;
    for (int change = 0; change < 4; ++change) {
        // Still phase: the slide's image appears once; no transition frame.
        const int framesBefore = transition->Count("frame");
        now += 16;
        rig.loop.Tick(now);
        auto still = rig.DrawNow();
        ASSERT_TRUE(still);
        shownReds.push_back(RedOf(still));
        if (previousNextTag >= 0) {
            // The filter chosen for the slide while it was next stays its filter.
            EXPECT_EQ(TagOf(still), previousNextTag) << "change " << change;
        }
        for (now += 16; now < 1000 + 150 * change + 100; now += 16)
            rig.loop.Tick(now);
        EXPECT_EQ(transition->Count("frame"), framesBefore);
        // Display time over: the transition starts and composes frames.
        now = 1000 + 150 * change + 100;
        rig.loop.Tick(now);
        EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
        rig.loop.Tick(now + 20);
        EXPECT_EQ(transition->Calls().back().what, "frame");
        EXPECT_EQ(transition->Calls().back().step, 20u);
        ASSERT_TRUE(rig.DrawNow());
        // Duration over: the incoming slide is put up as prepared, and the
        // images are made again at the next frame.
        now += 50;
        rig.loop.Tick(now);
        EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
        EXPECT_TRUE(rig.loop.IsReloadSet());
        auto incoming = rig.DrawNow();
        ASSERT_TRUE(incoming);
        changeReds.push_back(RedOf(incoming));
        previousNextTag = TagOf(incoming);
        EXPECT_GT(previousNextTag, 200);
    }
    EXPECT_EQ(rig.handler.indexes, (std::vector<std::int32_t>{1, 2, 0, 1, 2}));
    EXPECT_EQ(shownReds, (std::vector<int>{SlideRed(1), SlideRed(2), SlideRed(0), SlideRed(1)}));
    EXPECT_EQ(changeReds, (std::vector<int>{SlideRed(2), SlideRed(0), SlideRed(1), SlideRed(2)}));
}

TEST(SlideshowMainLoop, ASlideChangePicksTwiceAndTakesTheDisplayTimeFromTheFirstPick) {
    LoopRig rig(2);
    rig.UseTransition(100, 50);
    auto first = std::make_shared<ScriptedTransition>(L"first", 300, 10);
    auto second = std::make_shared<ScriptedTransition>(L"second", 777, 40);
    rig.world.transitions->turns = {first, second};
    rig.loop.RequestStart(0);
    rig.loop.Tick(1000);
    EXPECT_EQ(rig.world.transitions->finds, 2);
    EXPECT_EQ(first->Count("display"), 1);
    EXPECT_EQ(second->Count("display"), 0);
    // The still phase lasts the first pick's 300 ms; the second pick runs it.
    rig.loop.Tick(1299);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
    EXPECT_EQ(second->Count("show"), 1);
    EXPECT_EQ(first->Count("show"), 0);
    rig.loop.Tick(1300);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
    EXPECT_EQ(second->Count("start"), 1);
    rig.loop.Tick(1339);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
    rig.loop.Tick(1340); // the second pick's 40 ms
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
    EXPECT_EQ(rig.world.transitions->finds, 4);
}

TEST(SlideshowMainLoop, StartTakesTheRequestedPhotoAndNamesBeforeItsFirstFrame) {
    LoopRig rig(5);
    rig.UseTransition(100, 50);
    rig.UseFilters(1);
    rig.world.filters->current = L"Tag201";
    rig.loop.RequestStart(3);
    rig.loop.Tick(40);
    EXPECT_EQ(rig.handler.indexes, std::vector<std::int32_t>{3});
    EXPECT_EQ(rig.world.transitions->nameReads, 1);
    rig.loop.Tick(56);
    auto first = rig.DrawNow();
    ASSERT_TRUE(first);
    EXPECT_EQ(RedOf(first), SlideRed(3));
    EXPECT_EQ(TagOf(first), 201);
    rig.loop.Tick(72);
    // The named filter prepared photo 3 and the one after it, nothing else.
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), (std::vector<int>{SlideRed(3), SlideRed(4)}));
}

TEST(SlideshowMainLoop, APictureMadeForTheNextSlideIsNotMadeAgainWhenItComesUp) {
    // A slide made for the next one is kept when it becomes current, made
    // from its picture or from its thumbnail alike; one made from its
    // thumbnail is made again once its picture has come.
    struct Case {
        const char* what;
        bool pictures;
        bool pictureComes;
        std::vector<int> made;
    };
    const Case cases[] = {
        {"pictures", true, false, {SlideRed(0), SlideRed(1), SlideRed(2), SlideRed(0), SlideRed(1)}},
        {"thumbnails", false, false, {SlideRed(0), SlideRed(1), SlideRed(2), SlideRed(0), SlideRed(1)}},
        {"slide 1's picture comes while it is next",
         false,
         true,
         {SlideRed(0), SlideRed(1), SlideRed(1), SlideRed(2), SlideRed(0), SlideRed(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopRig rig(3);
        if (c.pictures)
            for (auto& slide : rig.slides)
                slide.contentPath = slide.thumbnailPath;
        rig.UseTransition(20, 20);
        rig.UseFilters(1);
        rig.world.filters->current = L"Tag201";
        rig.loop.RequestStart(0);
        std::int64_t now = 0;
        for (; rig.handler.indexes.size() < 4; now += 5) {
            rig.loop.Tick(now);
            if (c.pictureComes && rig.world.filters->all[0]->Reds().size() == 2) {
                std::lock_guard lock(rig.lock);
                rig.slides[1].contentPath = rig.slides[1].thumbnailPath;
            }
        }
        rig.loop.Tick(now); // the images of the last change
        EXPECT_EQ(rig.world.filters->all[0]->Reds(), c.made);
        EXPECT_FALSE(rig.loop.IsReloadSet());
    }
}

TEST(SlideshowMainLoop, PauseStopsFramesButNotThePhaseClock) {
    LoopRig rig(2);
    auto transition = rig.UseTransition(100, 50);
    rig.loop.RequestStart(0);
    rig.loop.SetPaused(true);
    rig.loop.Tick(0);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Idle); // the start waits too
    rig.loop.SetPaused(false);
    rig.loop.Tick(1000);
    rig.loop.SetPaused(true);
    const auto calls = transition->Calls().size();
    rig.loop.Tick(1016);
    rig.loop.Tick(1200);
    EXPECT_EQ(transition->Calls().size(), calls);
    rig.loop.SetPaused(false);
    rig.loop.Tick(1216); // the display time passed while paused
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
}

TEST(SlideshowMainLoop, RefreshRunsOnTheFrameThreadOnlyOnceStartedAndStopIsFinal) {
    LoopRig rig(2);
    rig.UseTransition(100, 50);
    rig.loop.RequestRefresh();
    rig.loop.Tick(0);
    EXPECT_EQ(rig.world.transitions->nameReads, 0); // idle: nothing to refresh
    rig.loop.RequestStart(0);
    rig.loop.Tick(10);
    EXPECT_EQ(rig.world.transitions->nameReads, 1);
    rig.world.transitions->current = L"none such";
    rig.loop.RequestRefresh();
    EXPECT_EQ(rig.world.transitions->nameReads, 1); // not on the asking thread
    rig.loop.Tick(26);
    EXPECT_EQ(rig.world.transitions->nameReads, 2);
    rig.loop.RequestStop();
    rig.loop.Tick(42);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Stopped);
    rig.loop.RequestStart(1);
    rig.loop.Tick(58);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Stopped);
}

TEST(SlideshowMainLoop, WithoutATransitionTheLoopWaitsAndDrawsNothing) {
    LoopRig rig(2);
    rig.loop.RequestStart(0);
    for (std::int64_t now = 0; now < 200; now += 16)
        rig.loop.Tick(now);
    EXPECT_EQ(rig.handler.frames.load(), 0);
    EXPECT_FALSE(rig.DrawNow());
}

TEST(SlideshowMainLoop, ACanvasWithoutSizeWaitsForOneAndKeepsTheReloadFlag) {
    LoopRig rig(2);
    rig.UseTransition(1000, 50);
    rig.size = QXSize{};
    rig.loop.SetReload();
    rig.loop.RequestStart(0);
    rig.loop.Tick(0);
    rig.loop.Tick(16);
    EXPECT_FALSE(rig.DrawNow());
    EXPECT_TRUE(rig.loop.IsReloadSet());
    rig.size = QXSize{8, 6};
    rig.loop.Tick(32);
    auto shown = rig.DrawNow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(RedOf(shown), SlideRed(0));
    rig.loop.Tick(48); // the next slide's image
    EXPECT_FALSE(rig.loop.IsReloadSet());
}

TEST(SlideshowMainLoop, DrawHandsTheFrameOverOnceAndKeepsItWhenThereIsNoSurface) {
    LoopRig rig(2);
    rig.UseTransition(1000, 50);
    EXPECT_FALSE(rig.DrawNow()); // nothing yet: Ok, nothing drawn
    rig.loop.RequestStart(0);
    rig.loop.Tick(0);
    rig.loop.Tick(16);
    rig.graphics->hasSurface = false;
    EXPECT_EQ(rig.loop.Draw(rig.graphics), QXResult::False);
    rig.graphics->hasSurface = true;
    auto shown = rig.DrawNow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(rig.graphics->imageRects.back(), (QXRect{0, 0, 8, 6}));
    EXPECT_EQ(rig.graphics->pixels.at<cv::Vec4b>(3, 4)[0], SlideRed(0));
    EXPECT_FALSE(rig.DrawNow());              // handed over once
    EXPECT_TRUE(rig.graphics->calls.empty()); // the caption is off
    std::vector<SlideshowSlide> none;
    SlideshowMainLoop empty(rig.handler, rig.lock, none, [] { return QXSize{8, 6}; });
    EXPECT_EQ(empty.Draw(rig.graphics), QXResult::Ok); // no frame waits
}

TEST(SlideshowMainLoop, TheCaptionSwitchesToTheNextSlideHalfWayThroughTheTransition) {
    LoopRig rig(2, true, 64, 48);
    rig.UseTransition(100, 100);
    rig.loop.RequestStart(0);
    rig.loop.Tick(0);
    rig.loop.Tick(16);
    ASSERT_TRUE(rig.DrawNow());
    rig.loop.Tick(100); // the transition starts
    for (const auto& [at, caption] :
         {std::pair{140, L"caption 0"}, {150, L"caption 0"}, {151, L"caption 1"}, {190, L"caption 1"}}) {
        rig.loop.Tick(at);
        ASSERT_TRUE(rig.DrawNow()) << at;
        EXPECT_EQ(rig.graphics->texts.back(), caption) << at;
    }
    rig.slides[1].caption.clear(); // an empty caption draws no band
    rig.graphics->calls.clear();
    rig.loop.Tick(195);
    ASSERT_TRUE(rig.DrawNow());
    EXPECT_TRUE(rig.graphics->calls.empty());
}

TEST(SlideshowMainLoop, TheCaptionBandSitsAboveTheBottomBarOnlyInFullScreenWithTheBarsShown) {
    struct Case {
        bool bars, fullScreen, visible;
        int height;
        int offset;
    };
    const int h = ScaleForDPI(48);
    const Case cases[] = {
        {true, true, true, 48, h}, {true, true, false, 48, 0}, {true, false, true, 48, 0},
        {true, true, true, 0, 0},  {false, true, true, 48, 0},
    };
    for (const Case& c : cases) {
        LoopRig rig(2, true, 64, 48);
        if (c.bars)
            rig.world.AddBars();
        rig.world.client->fullScreen = c.fullScreen;
        rig.world.bars->visible = c.visible;
        rig.world.bars->bottomHeight = c.height;
        rig.loop.RefreshCaptionMetrics();
        EXPECT_EQ(rig.loop.GetCaptionOffset(), c.offset);
        EXPECT_EQ(rig.loop.IsReloadSet(), c.bars); // without the service nothing changes
        rig.UseTransition(1000, 50);
        rig.loop.RequestStart(0);
        rig.loop.Tick(0);
        rig.loop.Tick(16);
        ASSERT_TRUE(rig.DrawNow());
        const int m = ScaleForDPI(10);
        const auto& g = *rig.graphics;
        EXPECT_EQ(g.band, (QXRect{0, 48 - c.offset - 2 * m - g.textHeight, 64, 48 - c.offset}));
        EXPECT_EQ(g.bandColor, 0u);
        EXPECT_FLOAT_EQ(g.bandOpacity, 0.5f);
        EXPECT_EQ(g.measuredIn, (QXRect{0, 0, 64 - 2 * m, 48 - 2 * m - c.offset}));
        EXPECT_EQ(g.textRect, (QXRect{m, m, 64 - m, 48 - c.offset - m}));
        EXPECT_EQ(g.calls, (std::vector<std::string>{"begin", "color", "end"}));
    }
}

// The frame thread ticks while the UI thread draws, pumps index changes and
// asks for refreshes and reloads: the hand-off under the slide lock.
TEST(SlideshowMainLoop, AFrameThreadAndTheUiThreadShareTheLoopSafely) {
    LoopRig rig(3);
    rig.UseTransition(30, 30);
    rig.UseFilters(3);
    rig.loop.RequestStart(0);
    std::atomic<bool> done{false};
    std::thread frames([&] {
        for (std::int64_t now = 0; now < 1200; now += 5)
            rig.loop.Tick(now);
        done = true;
    });
    int drawn = 0;
    while (!done.load()) {
        rig.world.messages->Pump();
        if (rig.DrawNow())
            ++drawn;
        rig.loop.RequestRefresh();
        rig.loop.SetReload();
        (void)rig.loop.GetIndex();
        std::this_thread::yield();
    }
    frames.join();
    rig.world.messages->Pump();
    EXPECT_GT(drawn, 0);
    EXPECT_GE(rig.handler.indexes.size(), 4u); // passed the end at least once
    EXPECT_EQ(rig.handler.indexes[3], 0);
}

// The start photo goes on screen as soon as its own image is made, before
// the next one is made, and the first step of its still phase counts from
// the start, not from the frames before it (a transition that began after a
// slow start would otherwise leap to its end: the next photo).
TEST(SlideshowMainLoop, TheStartPhotoIsOnScreenBeforeTheNextIsMade) {
    LoopRig rig(3);
    auto transition = rig.UseTransition(100, 50);
    rig.UseFilters(1);
    rig.world.filters->current = L"Tag201";
    rig.loop.RequestStart(0);
    rig.loop.Tick(5000);
    rig.loop.Tick(5016);
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), std::vector<int>{SlideRed(0)});
    auto first = rig.DrawNow();
    ASSERT_TRUE(first);
    EXPECT_EQ(RedOf(first), SlideRed(0));
    ASSERT_FALSE(transition->Calls().empty());
    EXPECT_EQ(transition->Calls().back().what, "show");
    EXPECT_EQ(transition->Calls().back().step, 16u);
    rig.loop.Tick(5032);
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), (std::vector<int>{SlideRed(0), SlideRed(1)}));
    // The transition that follows steps frame by frame.
    rig.loop.Tick(5100);
    rig.loop.Tick(5116);
    EXPECT_EQ(transition->Calls().back().what, "frame");
    EXPECT_EQ(transition->Calls().back().step, 16u);
}

// A next slide that cannot be made does not make the current one again, and
// is tried again after waits that grow, not on every frame.
TEST(SlideshowMainLoop, ANextSlideThatCannotBeMadeIsRetriedAfterGrowingWaits) {
    LoopRig rig(3);
    rig.UseTransition(60000, 50); // one long still phase
    rig.UseFilters(1);
    rig.world.filters->current = L"Tag201";
    const LQXPath missing(rig.world.folder.Path().wstring() + L"/not-yet.png");
    const LQXPath later = rig.slides[1].thumbnailPath;
    rig.slides[1].thumbnailPath = missing;
    rig.loop.RequestStart(0);
    std::int64_t now = 0;
    for (; now <= 5000; now += 16)
        rig.loop.Tick(now);
    // 5 s of frames: the current photo once; the next one at the start and
    // after waits of 250, 500, 1000 and 2000 ms.
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), std::vector<int>{SlideRed(0)});
    EXPECT_EQ(rig.loop.GetPreparations(), 6u);
    EXPECT_TRUE(rig.loop.IsReloadSet());
    // Once it can be made, it is within the longest wait.
    ASSERT_TRUE(std::filesystem::copy_file(later.GetPath(), missing.GetPath()));
    const std::int64_t readyAt = now;
    for (; rig.loop.IsReloadSet() && now < readyAt + 5000; now += 16)
        rig.loop.Tick(now);
    EXPECT_FALSE(rig.loop.IsReloadSet());
    EXPECT_LE(now - readyAt, 2000 + 32);
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), (std::vector<int>{SlideRed(0), SlideRed(1)}));
    // A new size is made at once, whatever the wait was.
    rig.size = QXSize{6, 4};
    rig.loop.SetReload();
    const std::uint64_t before = rig.loop.GetPreparations();
    rig.loop.Tick(now);
    EXPECT_EQ(rig.loop.GetPreparations(), before + 1);
}

// Runs the loop from `from` until `until` as its frame thread does: a frame
// every 16 ms unless the loop names a quiet time, the UI thread drawing
// what waits after each frame. The frame times.
std::vector<std::int64_t> PlayAsTheFrameThread(LoopRig& rig, std::int64_t from, std::int64_t until) {
    std::vector<std::int64_t> ticks;
    for (std::int64_t now = from; now < until;) {
        rig.loop.Tick(now);
        ticks.push_back(now);
        const std::int64_t quiet = rig.loop.QuietUntil();
        (void)rig.DrawNow(); // the paint the frame asked for, if any
        if (quiet == kFrameLoopWhenWoken)
            break;
        now = quiet == kFrameLoopNextFrame ? now + 16 : std::max(quiet, now + 16);
    }
    return ticks;
}

std::size_t TicksIn(const std::vector<std::int64_t>& ticks, std::int64_t from, std::int64_t before) {
    return static_cast<std::size_t>(
        std::count_if(ticks.begin(), ticks.end(), [&](std::int64_t t) { return t >= from && t < before; }));
}

// Once a still slide is on screen nothing changes until its display time
// ends: the loop asks for no frame in between, and frames come again, one
// a step, for the transition.
TEST(SlideshowMainLoop, AStillSlideOnScreenNeedsNoFrameUntilItsTransitionBegins) {
    LoopRig rig(3);
    auto transition = rig.UseTransition(3000, 100);
    rig.loop.RequestStart(0);
    const auto ticks = PlayAsTheFrameThread(rig, 1000, 7200);
    // The start, the two images, the still frame and the one that finds it
    // drawn; then nothing until the display time is over at 4000.
    EXPECT_LE(TicksIn(ticks, 1000, 4000), 5u);
    ASSERT_EQ(TicksIn(ticks, 4000, 4001), 1u);
    EXPECT_EQ(TicksIn(ticks, 4000, 4100), 7u); // 4000, 4016, … 4096
    EXPECT_GE(transition->Count("frame"), 6);
    // The next slide, put up at the first frame after 4100 (4112), stands
    // still the same way until 4112 + 3000.
    EXPECT_LE(TicksIn(ticks, 4100, 7112), 5u);
    EXPECT_EQ(TicksIn(ticks, 7112, 7113), 1u);
    EXPECT_EQ(rig.loop.GetIndex(), 1);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
}

// Whatever the UI thread asks of the loop wakes the frame thread, and the
// loop then asks for a frame (or, paused or stopping, to sleep until woken).
TEST(SlideshowMainLoop, EveryRequestOfTheUiThreadWakesTheFrameThread) {
    struct Case {
        const char* what;
        std::function<void(SlideshowMainLoop&)> request;
        std::int64_t quietAfter;
    };
    const Case cases[] = {
        {"reload", [](SlideshowMainLoop& loop) { loop.SetReload(); }, kFrameLoopNextFrame},
        {"refresh", [](SlideshowMainLoop& loop) { loop.RequestRefresh(); }, kFrameLoopNextFrame},
        {"pause", [](SlideshowMainLoop& loop) { loop.SetPaused(true); }, kFrameLoopWhenWoken},
        {"stop", [](SlideshowMainLoop& loop) { loop.RequestStop(); }, kFrameLoopWhenWoken},
        {"start again", [](SlideshowMainLoop& loop) { loop.RequestStart(1); }, kFrameLoopNextFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopRig rig(2);
        rig.UseTransition(3000, 100);
        int wakes = 0;
        rig.loop.SetWake([&] { ++wakes; });
        EXPECT_EQ(rig.loop.QuietUntil(), kFrameLoopWhenWoken); // idle until started
        rig.loop.RequestStart(0);
        EXPECT_EQ(wakes, 1);
        EXPECT_EQ(rig.loop.QuietUntil(), kFrameLoopNextFrame);
        (void)PlayAsTheFrameThread(rig, 1000, 1200);
        ASSERT_EQ(rig.loop.QuietUntil(), 4000); // the still slide is on screen
        c.request(rig.loop);
        EXPECT_EQ(wakes, 2);
        EXPECT_EQ(rig.loop.QuietUntil(), c.quietAfter);
    }
    // An unpaused loop goes back to its quiet time.
    LoopRig rig(2);
    rig.UseTransition(3000, 100);
    rig.loop.RequestStart(0);
    (void)PlayAsTheFrameThread(rig, 1000, 1200);
    rig.loop.SetPaused(true);
    rig.loop.SetPaused(false);
    EXPECT_EQ(rig.loop.QuietUntil(), 4000);
}

// A slide image that cannot be made is tried again at its retry time, which
// is also when the frame thread wakes.
TEST(SlideshowMainLoop, AFailedSlideImageWakesTheFrameThreadAtItsRetry) {
    LoopRig rig(2);
    rig.UseTransition(60000, 50);
    rig.slides[1].thumbnailPath = LQXPath(rig.world.folder.Path().wstring() + L"/not-yet.png");
    rig.loop.RequestStart(0);
    const auto ticks = PlayAsTheFrameThread(rig, 1000, 5000);
    // The next slide at 1032, then after waits of 250, 500, 1000 and 2000 ms.
    EXPECT_LE(ticks.size(), 12u);
    EXPECT_EQ(rig.loop.GetPreparations(), 6u);
    EXPECT_EQ(TicksIn(ticks, 1032 + 250, 1032 + 251), 1u);
    EXPECT_EQ(rig.loop.QuietUntil(), 1032 + 250 + 500 + 1000 + 2000 + 2000);
}

// With no transition named, the loop picks one of the list at random: the
// Mersenne Twister seeded with the calendar second, one uniform draw; both
// picks of the start agree, so the display time is the one that runs.
TEST(SlideshowMainLoop, WithoutANameTheLoopPicksARandomTransitionOfTheList) {
    LoopRig rig(2);
    const std::vector<std::int32_t> displays{100, 200, 300, 400};
    for (std::size_t i = 0; i < displays.size(); ++i)
        rig.world.transitions->all.push_back(
            std::make_shared<ScriptedTransition>(L"T" + std::to_wstring(i), displays[i], 50));
    rig.world.transitions->current = L"";
    const auto expectedAt = [&](std::time_t second) {
        std::mt19937 engine{static_cast<std::uint32_t>(second)};
        return std::uniform_int_distribution<int>(0, int(displays.size()) - 1)(engine);
    };
    const std::time_t before = std::time(nullptr);
    rig.loop.RequestStart(0);
    rig.loop.Tick(1000);
    const std::time_t after = std::time(nullptr);
    int picked = -1;
    for (std::size_t i = 0; i < displays.size(); ++i)
        if (rig.world.transitions->all[i].get() == rig.loop.RunningTransition())
            picked = int(i);
    ASSERT_GE(picked, 0);
    EXPECT_TRUE(picked == expectedAt(before) || picked == expectedAt(after)) << picked;
    auto running = std::dynamic_pointer_cast<ScriptedTransition>(rig.world.transitions->all[picked]);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->Count("display"), 1);
    rig.loop.Tick(1016);
    rig.loop.Tick(1000 + displays[picked] - 1);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
    rig.loop.Tick(1000 + displays[picked]);
    EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
}

// The two picks of a start, and the two of a slide change, agree also when
// the calendar second turns between them (a busy machine): the display time
// asked is the one of the transition that then runs.
TEST(SlideshowMainLoop, TheTwoPicksOfAStartOrASlideChangeAgreeWhenASecondTurnsBetweenThem) {
    constexpr int kCount = 4;
    constexpr std::int32_t kDurationMs = 50;
    const auto displayOf = [](int i) { return 100 * (i + 1); };
    const auto pickAt = [&](std::time_t second) {
        std::mt19937 engine{static_cast<std::uint32_t>(second)};
        return std::uniform_int_distribution<int>(0, kCount - 1)(engine);
    };
    // Waits for the beginning of a second whose pick differs from the next
    // second's, so that picks made on either side of its turn would differ.
    const auto startOfASecondWhosePicksDiffer = [&] {
        std::time_t second = std::time(nullptr);
        for (;;) {
            while (std::time(nullptr) == second)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            second = std::time(nullptr);
            if (pickAt(second) != pickAt(second + 1))
                return;
        }
    };
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a slide change" : "the start");
        LoopRig rig(2);
        bool holding = false; // the first pick's ask waits for the second to turn
        int asked = -1;       // the transition last asked its display time
        for (int i = 0; i < kCount; ++i) {
            auto transition =
                std::make_shared<ScriptedTransition>(L"T" + std::to_wstring(i), displayOf(i), kDurationMs);
            // The first pick's transition is asked its display time; the
            // second pick comes only once the second has turned.
            transition->whenDisplayTimeAsked = [&holding, &asked, i] {
                asked = i;
                const std::time_t now = std::time(nullptr);
                while (holding && std::time(nullptr) == now)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            rig.world.transitions->all.push_back(std::move(transition));
        }
        rig.world.transitions->current = L"";
        const auto running = [&] {
            for (int i = 0; i < kCount; ++i)
                if (rig.world.transitions->all[i].get() == rig.loop.RunningTransition())
                    return i;
            return -1;
        };
        std::int64_t now = 1000;
        rig.loop.RequestStart(0);
        if (change) {
            // Through the first slide's still phase and its transition, up to
            // the frame that ends it.
            rig.loop.Tick(now);
            ASSERT_GE(running(), 0);
            now += displayOf(running());
            rig.loop.Tick(now);
            ASSERT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
            now += kDurationMs;
        }
        holding = true;
        startOfASecondWhosePicksDiffer();
        rig.loop.Tick(now);
        holding = false;
        ASSERT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
        const int ran = running();
        ASSERT_GE(ran, 0);
        EXPECT_EQ(ran, asked) << "the display time came from another transition than the one running";
        rig.loop.Tick(now + displayOf(ran) - 1);
        EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Showing);
        rig.loop.Tick(now + displayOf(ran));
        EXPECT_EQ(rig.loop.GetState(), SlideshowMainLoop::Transition);
    }
}

// A slideshow started while the last one's frame thread still runs: each
// loop runs transitions of its own, so the two frame threads never share a
// transition's state (run under ThreadSanitizer too).
} // namespace
