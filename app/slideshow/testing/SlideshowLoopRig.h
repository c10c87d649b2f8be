#pragma once

// A playback loop driven by a test as its frame thread, over photo slides of
// one plain red each, with the handler that counts what it reports.

#include "app/slideshow/SlideshowMainLoop.h"
#include "app/slideshow/testing/SlideshowFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace slideshowtest {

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

inline int RedOf(const std::shared_ptr<LQXCVImage>& image) {
    return image->m_image.at<cv::Vec4b>(image->m_image.rows / 2, image->m_image.cols / 2)[0];
}
inline int TagOf(const std::shared_ptr<LQXCVImage>& image) {
    return image->m_image.at<cv::Vec4b>(0, 0)[3];
}
// The red of slide `i`'s photo.
inline int SlideRed(int i) {
    return 10 + 40 * i;
}

// A playback loop over `count` photo slides of 8 × 6 (or the given size),
// driven by the test as its frame thread, drawing into a recording context.
class LoopRig {
public:
    explicit LoopRig(int count, bool showCaption = false, int width = 8, int height = 6,
                     QXSlidePreparation preparation = QXSlidePreparation::OnAskingThread)
        : world(showCaption), size{width, height},
          graphics(std::make_shared<RecordingGraphics>(width, height)), preparation(preparation) {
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
    QXSlidePreparation preparation;
    SlideshowMainLoop loop{handler, lock, slides, [this] { return size; }, preparation};
};

} // namespace slideshowtest
