// One file of the slideshow benchmark (slideshow_bench.cpp): the time to compose
// one frame of Dissolve, Slide and Mosaic at 1920 x 1080 and 3840 x 2160,
// beside a plain copy of the same frame into a new buffer (the memory-bound
// limit); and the conversion of a frame into the painted surface beside the
// same copy. Per-frame times are reported as the median and the 99th
// percentile in milliseconds.

#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "app/slideshow/win/QXWinGraphics.h"
#include "bench/SlideshowBench.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using slideshowbench::Clock;
using slideshowbench::Photo;
using slideshowbench::ReportFrameTimes;

enum class Compose { Dissolve, Slide, Mosaic, Copy };

// One composed frame per iteration, each into a new image, as the frame
// thread makes them.
void ComposeFrame(benchmark::State& state, Compose kind) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto outgoing = Photo(width, height, 0);
    const auto incoming = Photo(width, height, 40);
    QXPhotoSlideshowTransitionDissolve dissolve;
    dissolve.SetAlpha(128.0f);
    QXPhotoSlideshowTransitionSlide slide;
    slide.SetPosition(0.5f);
    QXPhotoSlideshowTransitionMosaic mosaic;
    mosaic.SetScale(0.05f);
    std::vector<double> ms;
    for (auto _ : state) {
        std::shared_ptr<LQXCVImage> out;
        const auto start = Clock::now();
        switch (kind) {
        case Compose::Dissolve:
            (void)dissolve.TransitionFrame(0, outgoing, incoming, out);
            break;
        case Compose::Slide:
            (void)slide.TransitionFrame(0, outgoing, incoming, out);
            break;
        case Compose::Mosaic:
            (void)mosaic.TransitionFrame(0, outgoing, incoming, out);
            break;
        case Compose::Copy: {
            cv::Mat frame(height, width, CV_8UC4);
            std::memcpy(frame.data, outgoing->m_image.data, static_cast<std::size_t>(width) * height * 4);
            out = std::make_shared<LQXCVImage>(frame);
            break;
        }
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        benchmark::DoNotOptimize(out);
    }
    ReportFrameTimes(state, ms);
}

// The frame into the painted surface, converted on its way, beside the same
// bytes copied once.
void ConvertFrame(benchmark::State& state, bool ours) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto frame = Photo(width, height, 0);
    auto graphics = std::make_shared<QXWinGraphics>(width, height, 96.0f);
    cv::Mat target(height, width, CV_8UC4);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (ours) {
            std::shared_ptr<IQXCVGraphics> surface;
            (void)graphics->CreateCVGraphics(surface);
            (void)surface->DrawImage(frame, QXRect{0, 0, width, height});
            surface.reset();
        } else {
            std::memcpy(target.data, frame->m_image.data, static_cast<std::size_t>(width) * height * 4);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        benchmark::ClobberMemory();
    }
    ReportFrameTimes(state, ms);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(ComposeFrame, dissolve, Compose::Dissolve)->Apply(Sizes);
BENCHMARK_CAPTURE(ComposeFrame, slide, Compose::Slide)->Apply(Sizes);
BENCHMARK_CAPTURE(ComposeFrame, mosaic, Compose::Mosaic)->Apply(Sizes);
BENCHMARK_CAPTURE(ComposeFrame, memcpy_anchor, Compose::Copy)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertFrame, copy_with_conversion, true)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertFrame, memcpy_anchor, false)->Apply(Sizes);

} // namespace
