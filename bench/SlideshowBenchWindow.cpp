// One file of the slideshow benchmark (slideshow_bench.cpp): the bare canvas in a
// plain window, the anchors of the real program's runs. WindowDissolve plays
// a Dissolve again and again: the share of frames on time, the time the
// window's draw handler takes per frame (median and 99th percentile in
// milliseconds), and the window's updates on the X server (damage events:
// `x_*` counters; only intervals shorter than a second, those of a running
// transition, count). StillPhotoCpu measures the processor use of the whole
// process while a photo stands still.

#include "app/slideshow/QXFrameClock.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/win/LQXWinMFCCanvasView.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "app/slideshow/win/testing/TransitionCanvasView.h"
#include "bench/BenchRequire.h"
#include "bench/SlideshowBench.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/MainFrameWindow.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <sys/resource.h>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <gdk/gdkx.h>

namespace {

using slideshowbench::Clock;
using slideshowbench::DamageCounter;
using slideshowbench::Percentile;
using slideshowbench::Photo;
using slideshowbench::ReportDamage;
using slideshowbench::ReportFrameTimes;
using slideshowbench::TransitionIntervals;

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

// Activates and shows the created view in the world's frame.
void ShowView(const std::shared_ptr<slideshowtest::TransitionCanvasView>& view) {
    bool bars = false;
    (void)view->Activate(bars);
    (void)view->Show();
    (void)view->OnViewCreated(view);
}

// Destroys the view, waiting at most five seconds in the main loop for it.
void DestroyView(const std::shared_ptr<slideshowtest::TransitionCanvasView>& view) {
    bool destroyed = false;
    (void)view->Destroy([&](const std::shared_ptr<IQXView>&, QXResult r) {
        destroyed = true;
        return r;
    });
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (!destroyed && Clock::now() < limit)
        g_main_context_iteration(nullptr, FALSE);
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
    ShowView(view);
    RunFor(duration);
    DestroyView(view);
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
        GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(world.frame->Native()));
        BenchRequire(top != nullptr, "bench window");
        DamageCounter damage(gdk_display_get_name(gdk_display_get_default()), gdk_x11_window_get_xid(top));
        Play(view, seconds, drawMs);
        ReportDamage(state, TransitionIntervals(damage.Stop()));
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

// A photo standing still on the bare canvas in a plain window (the anchor of
// ProgramStillSlide): the processor time of the whole process over the wall
// time, in percent of one core.
void StillPhotoCpu(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto seconds = std::chrono::seconds(state.range(2));
    for (auto _ : state) {
        CanvasWorld world(width, height);
        auto view = std::make_shared<slideshowtest::TransitionCanvasView>(
            std::make_shared<QXPhotoSlideshowTransitionNormal>(), Photo(width, height, 0),
            Photo(width, height, 0));
        (void)view->Create(L"Slideshow", [](const std::shared_ptr<IQXView>&, QXResult r) { return r; });
        ShowView(view);
        RunFor(std::chrono::seconds(1)); // the first frame is drawn
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        // The UI thread waits in the main loop as the program does; a timer
        // wakes it ten times a second so the measurement can end.
        const guint wake = g_timeout_add(
            100, [](gpointer) { return static_cast<gboolean>(G_SOURCE_CONTINUE); }, nullptr);
        const auto end = start + seconds;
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
        DestroyView(view);
    }
}
BENCHMARK(StillPhotoCpu)
    ->Args({1920, 1080, 10})
    ->Args({3840, 2160, 10})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
