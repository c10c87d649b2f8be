// The slideshow filters: one filtered slide per iteration at 1920 x 1080 and
// 3840 x 2160 for each of the eight filters, beside a plain copy of the same
// picture (the memory-bound floor every filter pays once); and the
// preparation of one slide from a 24-megapixel JPEG (load, fit, filter,
// centre) beside decoding the same file alone.
//
// Per-slide times are kept for every run and reported as the median in
// milliseconds. By default every benchmark runs five times in random order,
// so ours and the anchors share the machine's load.

#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXSlideImage.h"
#include "bench/BenchInterleaved.h"
#include "bench/BenchRequire.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A picture with what photos have: smooth shading, hard edges, fine noise.
cv::Mat PhotoLike(int width, int height) {
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec4b>(y, x) =
                cv::Vec4b(static_cast<uchar>(x * 255 / width), static_cast<uchar>(y * 255 / height),
                          static_cast<uchar>((x + y) * 127 / (width + height) + 64), 255);
    for (int i = 0; i < 40; ++i)
        cv::circle(image, cv::Point(width * (i * 37 % 100) / 100, height * (i * 61 % 100) / 100),
                   std::max(4, width / (8 + i % 13)),
                   cv::Scalar((i * 53) % 256, (i * 97) % 256, (i * 29) % 256, 255),
                   i % 3 == 0 ? cv::FILLED : 3, cv::LINE_AA);
    cv::Mat noise(height, width, CV_8UC4);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar(6, 6, 6, 0));
    cv::add(image, noise, image);
    return image;
}

// The filters as the service makes them, in its order.
std::shared_ptr<IQXPhotoSlideshowFilter> FilterAt(int index) {
    static QXPhotoSlideshowFilterService service;
    static const bool made = (BenchRequire(service.Initialize(), "filter service"), true);
    std::shared_ptr<IQXPhotoSlideshowFilter> filter;
    BenchRequire(made ? service.GetFilterAt(static_cast<std::uint32_t>(index), filter) : QXResult::Failed,
                 "filter");
    return filter;
}

// range(0): filter index, or -1 for the copy; range(1), range(2): size.
void BM_Filter(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const auto picture = std::make_shared<LQXCVImage>(
        PhotoLike(static_cast<int>(state.range(1)), static_cast<int>(state.range(2))));
    if (index >= 0) {
        // Once untimed: Color Halftone learns its dot tables on first use.
        std::shared_ptr<LQXCVImage> warm;
        BenchRequire(FilterAt(index)->Apply(picture, warm), "warm-up");
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::shared_ptr<LQXCVImage> out;
        if (index < 0) {
            out = std::make_shared<LQXCVImage>(picture->m_image.clone());
        } else if (FilterAt(index)->Apply(picture, out) != QXResult::Ok) {
            state.SkipWithError("the filter failed");
            break;
        }
        benchmark::DoNotOptimize(out->m_image.data);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (index >= 0) {
        std::wstring name;
        (void)FilterAt(index)->GetName(name); // always Ok
        state.SetLabel(std::string(name.begin(), name.end()));
    } else {
        state.SetLabel("copy (anchor)");
    }
    state.counters["median_ms"] = Median(ms);
}

void FilterArguments(benchmark::internal::Benchmark* b) {
    for (const auto& size : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (int index = -1; index < 8; ++index)
            b->Args({index, size.first, size.second});
}

// A 6000 × 4000 JPEG, written once.
const std::string& LargeJpeg() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("slide-bench-" + std::to_string(::getpid()) + ".jpg"))
                .string();
        cv::Mat bgr;
        cv::cvtColor(PhotoLike(6000, 4000), bgr, cv::COLOR_RGBA2BGR);
        cv::imwrite(file, bgr);
        return file;
    }();
    return path;
}

// range(0): 1 prepares the slide (Normal filter), 0 only decodes the file.
void BM_PrepareLargeJpeg(benchmark::State& state) {
    const std::string& file = LargeJpeg();
    QXSlideImageFiles slide;
    slide.contentPath = std::wstring(file.begin(), file.end());
    QXSlideScreen screen;
    const auto filter = FilterAt(0);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (state.range(0) == 1) {
            std::shared_ptr<LQXCVImage> image;
            if (!PrepareSlideImage(slide, filter, 1920, 1080, screen, image)) {
                state.SkipWithError("no slide");
                break;
            }
            benchmark::DoNotOptimize(image->m_image.data);
        } else {
            const cv::Mat decoded = cv::imread(file, cv::IMREAD_COLOR);
            benchmark::DoNotOptimize(decoded.data);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.SetLabel(state.range(0) == 1 ? "prepare slide 1920x1080" : "decode only (anchor)");
    state.counters["median_ms"] = Median(ms);
}

} // namespace

BENCHMARK(BM_Filter)->Apply(FilterArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrepareLargeJpeg)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    RunInterleavedBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove(LargeJpeg(), ignored);
    return 0;
}
