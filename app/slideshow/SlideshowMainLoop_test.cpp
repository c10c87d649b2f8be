#include "app/slideshow/SlideshowMainLoop.h"

#include "app/slideshow/testing/SlideshowFakes.h"
#include "framework/core/QXSystemQueries.h"

#include <gtest/gtest.h>

#include <thread>

using namespace slideshowtest;

namespace {

class LoopHandler final : public SlideshowMainLoopHandler {
public:
    QXResult OnFrameUpdated() override {
        ++frames;
        return QXResult::Ok;
    }
    QXResult OnChangePhotoSlideshowIndex(std::int32_t index) override {
        indexes.push_back(index);
        return QXResult::Ok;
    }
    std::atomic<int> frames{0};
    std::vector<std::int32_t> indexes; // UI thread only
};

int RedOf(const std::shared_ptr<LQXCVImage>& image) {
    return image->m_image.at<cv::Vec4b>(image->m_image.rows / 2, image->m_image.cols / 2)[0];
}
int TagOf(const std::shared_ptr<LQXCVImage>& image) {
    return image->m_image.at<cv::Vec4b>(0, 0)[3];
}
// The red of slide `i`'s photo.
int SlideRed(int i) {
    return 10 + 40 * i;
}

// A playback loop over `count` photo slides of 8 × 6 (or the given size),
// driven by the test as its frame thread, drawing into a recording context.
class LoopRig {
public:
    explicit LoopRig(int count, bool showCaption = false, int width = 8, int height = 6)
        : world(showCaption), size{width, height},
          graphics(std::make_shared<RecordingGraphics>(width, height)) {
        for (int i = 0; i < count; ++i) {
            SlideshowSlide slide;
            slide.thumbnailPath =
                world.WritePhoto("p" + std::to_string(i) + ".png", SlideRed(i), width, height);
            slide.width = width;
            slide.height = height;
            slide.caption = L"caption " + std::to_wstring(i);
            slide.filled = true;
            slides.push_back(slide);
        }
    }
    // Draws what waits; the image drawn, or none.
    std::shared_ptr<LQXCVImage> DrawNow() {
        const std::size_t before = graphics->drawn.size();
        EXPECT_EQ(loop.Draw(graphics), QXResult::Ok);
        return graphics->drawn.size() > before ? graphics->drawn.back() : nullptr;
    }
    std::shared_ptr<ScriptedTransition> UseTransition(std::int32_t displayMs, std::int32_t durationMs) {
        auto transition = std::make_shared<ScriptedTransition>(L"A", displayMs, durationMs);
        world.transitions->all.push_back(transition);
        world.transitions->current = L"A";
        return transition;
    }
    void UseFilters(int count) {
        for (int tag = 1; tag <= count; ++tag)
            world.filters->all.push_back(std::make_shared<TaggingFilter>(200 + tag));
    }

    SlideshowWorld world;
    LoopHandler handler;
    std::mutex lock;
    std::vector<SlideshowSlide> slides;
    QXSize size;
    std::shared_ptr<RecordingGraphics> graphics;
    SlideshowMainLoop loop{handler, lock, slides, [this] { return size; }};
};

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
    // The named filter prepared photo 3 and the one after it, nothing else.
    EXPECT_EQ(rig.world.filters->all[0]->Reds(), (std::vector<int>{SlideRed(3), SlideRed(4)}));
}

TEST(SlideshowMainLoop, APictureMadeForTheNextSlideIsNotMadeAgainWhenItComesUp) {
    // A slide shown from its thumbnail is made again once it is current (its
    // picture may have come meanwhile); one made from its picture is kept.
    for (const bool pictures : {true, false}) {
        LoopRig rig(3);
        if (pictures)
            for (auto& slide : rig.slides)
                slide.contentPath = slide.thumbnailPath;
        rig.UseTransition(20, 20);
        rig.UseFilters(1);
        rig.world.filters->current = L"Tag201";
        rig.loop.RequestStart(0);
        std::int64_t now = 0;
        for (; rig.handler.indexes.size() < 4; now += 5)
            rig.loop.Tick(now);
        rig.loop.Tick(now); // the images of the last change
        const std::vector<int> once{SlideRed(0), SlideRed(1), SlideRed(2), SlideRed(0), SlideRed(1)};
        const std::vector<int> again{SlideRed(0), SlideRed(1), SlideRed(1), SlideRed(2),
                                     SlideRed(2), SlideRed(0), SlideRed(0), SlideRed(1)};
        EXPECT_EQ(rig.world.filters->all[0]->Reds(), pictures ? once : again) << pictures;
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
    EXPECT_FALSE(rig.loop.IsReloadSet());
    auto shown = rig.DrawNow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(RedOf(shown), SlideRed(0));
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

} // namespace
