// The slideshow canvas: the time to compose one frame of Dissolve, Slide and
// Mosaic at 1920 x 1080 and 3840 x 2160, beside a plain copy of the same
// frame into a new buffer (the memory-bound limit); the conversion of a frame
// into the painted surface beside the same copy; and, in the real window, the
// share of frames on time during a 10-second Dissolve, the time the window's
// draw handler takes per frame, and the program's processor use while a still
// photo stands.
//
// Per-frame times are kept for every run and reported as the median and the
// 99th percentile in milliseconds. By default every benchmark runs five
// times in random order, so ours and the copy share the machine's load.

#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXFrameClock.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/win/LQXWinMFCCanvasView.h"
#include "app/slideshow/win/QXWinGraphics.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "app/slideshow/win/testing/TransitionCanvasView.h"
#include "bench/BenchInterleaved.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

void ReportFrameTimes(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
}

std::shared_ptr<LQXCVImage> Photo(int width, int height, int seed) {
    cv::Mat image(height, width, CV_8UC4);
    cv::randu(image, cv::Scalar::all(seed), cv::Scalar::all(255));
    return std::make_shared<LQXCVImage>(image);
}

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

// The services a main-loop view uses, and a main frame with canvas windows.
struct CanvasWorld {
    std::shared_ptr<platform::MainFrameWindow> frame;
    CanvasWorld(int width, int height) {
        frame = std::make_shared<platform::MainFrameWindow>("bench", width, height);
        frame->Show();
        InstallWinMFCCanvasView(frame);
        auto& manager = GetServiceManager();
        BenchRequire(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()),
                     "event service");
        auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
        BenchRequire(messages->Initialize(), "message callbacks");
        BenchRequire(manager.RegisterService<IQXMessageCallbackService>(messages),
                     "message-callback service");
    }
    ~CanvasWorld() {
        SetPlatformCanvasViewMaker({});
        (void)GetServiceManager().TerminateAll(); // always Ok
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        frame.reset();
    }
};

void RunFor(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(500), true);
}

// Opens the view in the world's frame and runs the main loop for `duration`;
// the view is destroyed again before it returns.
void Play(const std::shared_ptr<slideshowtest::TransitionCanvasView>& view,
          std::chrono::milliseconds duration, std::vector<double>& drawMs) {
    (void)view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; });
    // The window's whole draw handler, timed: the canvas's drawing (the
    // converting copy into the painted surface) and the paint.
    if (auto platformView = std::dynamic_pointer_cast<QXWinMFCCanvasView>(view->PlatformView())) {
        LQXWinMFCCanvasView* window = platformView->Window();
        window->Page().SetDrawHandler([window, &drawMs](cairo_t* cr, int width, int height) {
            const auto start = Clock::now();
            window->Draw(cr, width, height);
            drawMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        });
    }
    bool bars = false;
    (void)view->Activate(bars);
    (void)view->Show();
    (void)view->OnViewCreated(view);
    RunFor(duration);
    bool destroyed = false;
    (void)view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult r) {
        destroyed = true;
        return r;
    });
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (!destroyed && Clock::now() < limit)
        g_main_context_iteration(nullptr, FALSE);
}

// A Dissolve playing again and again in the real window. A frame is on time
// when the frame thread got it on its grid point (no point dropped since the
// one before); the draw handler's time is the conversion and the paint.
void WindowDissolve(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto seconds = std::chrono::seconds(state.range(2));
    for (auto _ : state) {
        CanvasWorld world(width, height);
        auto view = std::make_shared<slideshowtest::TransitionCanvasView>(
            std::make_shared<QXPhotoSlideshowTransitionDissolve>(), Photo(width, height, 0),
            Photo(width, height, 60), true);
        std::vector<double> drawMs;
        Play(view, seconds, drawMs);
        const std::vector<std::int64_t> times = view->FrameTimes();
        // Each frame's grid point counted from the first; a frame is on time
        // when it is on the point right after the one before (none dropped).
        const double step = 1000.0 * kFrameStepSeconds;
        int onTime = 0;
        std::vector<double> lateMs;
        long previous = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double since = static_cast<double>(times[i] - times.front());
            const long point = static_cast<long>((since + 1.0) / step); // times are whole milliseconds
            if (i > 0)
                onTime += point - previous == 1;
            lateMs.push_back(since - static_cast<double>(point) * step);
            previous = point;
        }
        const double gridPoints =
            times.size() < 2 ? 1.0 : static_cast<double>(times.back() - times.front()) / step;
        state.counters["frames"] = static_cast<double>(times.size());
        state.counters["on_time_share"] =
            times.size() < 2 ? 0.0 : onTime / static_cast<double>(times.size() - 1);
        state.counters["frames_per_grid_point"] = static_cast<double>(times.size() - 1) / gridPoints;
        state.counters["late_p99_ms"] = Percentile(lateMs, 0.99);
        state.counters["draws_per_composed"] =
            view->composed > 0 ? view->draws / double(view->composed) : 0.0;
        ReportFrameTimes(state, drawMs);
        // the window's size reached the frame thread
        state.counters["canvas_width"] = view->GetViewSize().width;
    }
}
BENCHMARK(WindowDissolve)
    ->Args({1920, 1080, 10})
    ->Args({3840, 2160, 5})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

// A photo standing still in the real window: the processor time of the whole
// process over the wall time, in percent of one core.
void StillPhotoCpu(benchmark::State& state) {
    for (auto _ : state) {
        CanvasWorld world(1920, 1080);
        auto view = std::make_shared<slideshowtest::TransitionCanvasView>(
            std::make_shared<QXPhotoSlideshowTransitionNormal>(), Photo(1920, 1080, 0), Photo(1920, 1080, 0));
        (void)view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; });
        bool bars = false;
        (void)view->Activate(bars);
        (void)view->Show();
        (void)view->OnViewCreated(view);
        RunFor(std::chrono::seconds(1)); // the first frame is drawn
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        // The UI thread waits in the main loop as the program does; a timer
        // wakes it ten times a second so the measurement can end.
        const guint wake = g_timeout_add(
            100, [](gpointer) { return static_cast<gboolean>(G_SOURCE_CONTINUE); }, nullptr);
        const auto end = start + std::chrono::seconds(5);
        while (Clock::now() < end)
            g_main_context_iteration(nullptr, TRUE);
        g_source_remove(wake);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
        };
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (cpu(after) - cpu(before)) / wall;
        bool destroyed = false;
        (void)view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult r) {
            destroyed = true;
            return r;
        });
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (!destroyed && Clock::now() < limit)
            g_main_context_iteration(nullptr, FALSE);
    }
}
BENCHMARK(StillPhotoCpu)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GDK_SCALE", "1", 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "slideshow_bench: no display; run it under xvfb-run -s '-screen 0 3840x2160x24'\n");
        return 1;
    }
    platform::SetUiThreadToCurrent();
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
