// The slideshow canvas: the time to compose one frame of Dissolve, Slide and
// Mosaic at 1920 x 1080 and 3840 x 2160, beside a plain copy of the same
// frame into a new buffer (the memory-bound limit); the conversion of a frame
// into the painted surface beside the same copy; and, in the real window, the
// share of frames on time during a 10-second Dissolve, the time the window's
// draw handler takes per frame, and the program's processor use while a still
// photo stands.
//
// The Dissolve runs twice in one run: on the bare canvas in a plain window
// (WindowDissolve, the anchor) and in the real program (ProgramDissolve: the
// glimmerbox program built beside this benchmark, with its frame, bars and
// frame background, full screen on an X server of its own of the same size,
// a folder of photos linked as a new user would). Both count their frames
// on the X server (damage events of the window: `x_*` counters) and in the
// program's own paints (`paint_*`); only intervals shorter than a second,
// those of a running transition, count.
//
// A still photo is measured the same two ways: the processor use of the bare
// canvas in a plain window (StillPhotoCpu, the anchor) beside that of the
// real program full screen while its slide stands still (ProgramStillSlide,
// with its web processes and its X server counted apart).
//
// Per-frame times are kept for every run and reported as the median and the
// 99th percentile in milliseconds. By default every benchmark runs five
// times in random order, so ours and the copy share the machine's load.

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/album/LQXCVImage.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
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
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/ActivationChannel.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <gdk/gdkx.h>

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

// Damage events of one X window, counted on a connection and a thread of
// their own while the window's program runs: each event is one update of
// the window on the server (the damage is taken away after each, so the
// next update reports again).
class DamageCounter {
public:
    DamageCounter(const std::string& displayName, unsigned long window) {
        m_display = XOpenDisplay(displayName.c_str());
        int error = 0;
        if (!m_display || !XDamageQueryExtension(m_display, &m_event, &error))
            return;
        m_damage = XDamageCreate(m_display, window, XDamageReportNonEmpty);
        XSync(m_display, False);
        m_thread = std::thread([this] { Collect(); });
    }
    ~DamageCounter() {
        Stop();
        if (m_display)
            XCloseDisplay(m_display);
    }
    DamageCounter(const DamageCounter&) = delete;
    DamageCounter& operator=(const DamageCounter&) = delete;

    // Ends the counting; the times of the updates seen.
    const std::vector<Clock::time_point>& Stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            XDamageDestroy(m_display, m_damage);
            XSync(m_display, False);
        }
        return m_updates;
    }

private:
    void Collect() {
        pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
        while (!m_stop) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_event + XDamageNotify) {
                    m_updates.push_back(Clock::now());
                    XDamageSubtract(m_display, m_damage, 0, 0);
                }
            }
            XFlush(m_display);
            (void)poll(&wait, 1, 20);
        }
    }

    Display* m_display = nullptr;
    int m_event = 0;
    Damage m_damage = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<Clock::time_point> m_updates;
};

// Intervals between the times, in milliseconds, shorter than a second
// (within a running transition).
std::vector<double> TransitionIntervals(const std::vector<Clock::time_point>& times) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
        if (ms < 1000.0)
            intervals.push_back(ms);
    }
    return intervals;
}

// The X-side counters: updates a second over the transitions, the share of
// intervals within 25 ms, and the median and 99th percentile interval.
void ReportDamage(benchmark::State& state, const std::vector<double>& intervals) {
    double total = 0;
    for (double ms : intervals)
        total += ms;
    const double within = static_cast<double>(
        std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms <= 25.0; }));
    state.counters["x_frames_per_s"] = total > 0 ? 1000.0 * double(intervals.size()) / total : 0.0;
    state.counters["x_within_25ms_share"] = intervals.empty() ? 0.0 : within / double(intervals.size());
    state.counters["x_median_ms"] = Percentile(intervals, 0.5);
    state.counters["x_p99_ms"] = Percentile(intervals, 0.99);
}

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

namespace fs = std::filesystem;

// A folder of `count` photos of the canvas's size, smooth with some grain.
void WritePhotos(const fs::path& folder, int width, int height, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        cv::Mat small(9, 16, CV_8UC3);
        cv::randu(small, cv::Scalar::all(20 * i), cv::Scalar::all(255));
        cv::Mat photo;
        cv::resize(small, photo, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
        BenchRequire(cv::imwrite((folder / ("photo" + std::to_string(i) + ".jpg")).string(), photo,
                                 {cv::IMWRITE_JPEG_QUALITY, 90}),
                     "photo");
    }
}

// What a new user did before: picked the folder in the folder site (the
// account file written by the program's own code, in `data`), and, when
// `intervalSeconds` is not 0, chose that pace on the slideshow settings page
// (else the default: a two-second Dissolve every five seconds). The
// account's name.
std::string LinkFolder(const fs::path& data, const fs::path& pictures, int intervalSeconds) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous ? previous : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    auto& manager = GetServiceManager();
    auto preferences = std::make_shared<QXXMLPreferenceService>();
    auto photos = std::make_shared<QXPhotoService>();
    BenchRequire(manager.RegisterService<IQXApplicationService>(
                     std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                 "application service");
    BenchRequire(manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>()),
                 "directories");
    BenchRequire(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), "events");
    BenchRequire(manager.RegisterService<IQXPreferenceService>(preferences), "preferences");
    BenchRequire(manager.RegisterService<IQXPhotoService>(photos), "photos");
    BenchRequire(manager.InitializeAll(), "services");
    BenchRequire(photos->OnApplicationStarted(), "sites");
    const std::wstring folder = ToWide(pictures.string());
    QXPhotoSiteFolder::SetChooser([folder](const LQXPath&, LQXPath& chosen) {
        chosen = LQXPath(folder);
        return true;
    });
    std::shared_ptr<IQXPhotoSite> site;
    BenchRequire(photos->FindSite(L"Folder", site), "folder site");
    BenchRequire(site->StartAddAccount(nullptr), "folder account");
    QXPhotoSiteFolder::SetChooser({});
    std::shared_ptr<IQXPhotoAccount> account;
    BenchRequire(photos->GetAccount(0, account), "account");
    std::wstring name;
    BenchRequire(account->GetUniqueName(name), "account name");
    account.reset();
    site.reset();
    if (intervalSeconds != 0) {
        BenchRequire(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", intervalSeconds),
                     "interval");
        BenchRequire(preferences->Save(), "preferences saved");
    }
    (void)manager.TerminateAll(); // always Ok
    if (previous)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    return ToUTF8(name);
}

// An X server of this benchmark's own (Xvfb, no window manager).
class PrivateDisplay {
public:
    PrivateDisplay(int width, int height) {
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_server = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "Xvfb", "-displayfd", "1",
                                    "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr);
        BenchRequire(m_server != nullptr, "Xvfb");
        GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_server));
        char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
        m_name = line ? std::string(":") + line : std::string();
        g_free(line);
        g_object_unref(lines);
        m_display = XOpenDisplay(m_name.c_str());
        BenchRequire(m_display != nullptr, "private display");
    }
    ~PrivateDisplay() {
        XCloseDisplay(m_display);
        g_subprocess_send_signal(m_server, SIGTERM);
        (void)g_subprocess_wait(m_server, nullptr, nullptr); // it ends on the signal
        g_object_unref(m_server);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    const std::string& Name() const { return m_name; }
    // The server's process id, as text; empty once it has ended.
    std::string Process() const {
        const char* id = g_subprocess_get_identifier(m_server);
        return id ? id : "";
    }

    // The largest mapped top-level window, or 0.
    unsigned long MainWindow() const {
        Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
        unsigned count = 0;
        unsigned long best = 0;
        long bestArea = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) &&
                attributes.map_state == IsViewable && long(attributes.width) * attributes.height > bestArea) {
                bestArea = long(attributes.width) * attributes.height;
                best = children[i];
            }
        }
        if (children)
            XFree(children);
        return best;
    }
    // The window's size.
    std::pair<int, int> SizeOf(unsigned long window) const {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return {0, 0};
        return {attributes.width, attributes.height};
    }

private:
    GSubprocess* m_server = nullptr;
    std::string m_name;
    Display* m_display = nullptr;
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The processor time a process has used so far, in seconds (user and
// system, from /proc); 0 when it cannot be read.
double ProcessCpuSeconds(const std::string& process) {
    std::ifstream stat("/proc/" + process + "/stat");
    std::string text;
    if (process.empty() || !std::getline(stat, text))
        return 0;
    // The name in parentheses may hold spaces: fields are counted after it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The ids of the processes that `process` started, and theirs in turn.
std::vector<std::string> Descendants(const std::string& process) {
    std::vector<std::pair<std::string, std::string>> parents; // child, parent
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        const std::size_t close = text.rfind(')');
        std::istringstream fields(close == std::string::npos ? "" : text.substr(close + 2));
        std::string state, parent;
        if (fields >> state >> parent)
            parents.emplace_back(id, parent);
    }
    std::vector<std::string> found{process};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [child, parent] : parents)
            if (parent == found[i])
                found.push_back(child);
    found.erase(found.begin());
    return found;
}

// The real program full screen on an X server of its own, playing a
// slideshow of a folder of photos of the screen's size with the transition
// Dissolve, as a new user would have set it up. Ends the program and
// removes its folders when it goes.
class ProgramSlideshow {
public:
    ProgramSlideshow(int width, int height, int intervalSeconds) : m_width(width), m_height(height) {
        gchar* made = g_dir_make_tmp("glimmerbox-slideshow-bench-XXXXXX", nullptr);
        BenchRequire(made != nullptr, "temporary folder");
        m_root = made;
        g_free(made);
        for (const char* name : {"home", "data", "config", "cache", "runtime"})
            fs::create_directories(m_root / name);
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        WritePhotos(m_root / "pictures", width, height, 5);
        const std::string account = LinkFolder(m_root / "data", m_root / "pictures", intervalSeconds);

        m_display = std::make_unique<PrivateDisplay>(width, height);
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
        const std::pair<const char*, std::string> environment[] = {
            {"DISPLAY", m_display->Name()},
            {"HOME", (m_root / "home").string()},
            {"XDG_DATA_HOME", (m_root / "data").string()},
            {"XDG_CONFIG_HOME", (m_root / "config").string()},
            {"XDG_CACHE_HOME", (m_root / "cache").string()},
            {"XDG_RUNTIME_DIR", (m_root / "runtime").string()},
            {"GLIMMERBOX_ACTION_REQUESTS", "1"},
            {"NO_AT_BRIDGE", "1"},
        };
        for (const auto& [name, value] : environment)
            g_subprocess_launcher_setenv(launcher, name, value.c_str(), TRUE);
        g_subprocess_launcher_unsetenv(launcher, "WAYLAND_DISPLAY");
        g_subprocess_launcher_set_stdout_file_path(launcher, (m_root / "program.log").c_str());
        g_subprocess_launcher_set_stderr_file_path(launcher, (m_root / "program.log").c_str());
        m_program = g_subprocess_launcher_spawn(launcher, nullptr, GLIMMERBOX_PROGRAM, nullptr);
        g_object_unref(launcher);
        BenchRequire(m_program != nullptr, "program");

        BenchRequire(WaitForView("Home"), "home page");
        const std::string album = "Folder|" + account + "|";
        BenchRequire(Ask("run SetPhotoSlideshowTransition(Dissolve)") == "ok 1", "Dissolve");
        BenchRequire(Ask("run StartPhotoSlideshow(" + album + ")") == "ok 1", "slideshow");
        BenchRequire(WaitForView("PhotoSlideshow"), "slideshow running");
        BenchRequire(Ask("run SetFullScreen") == "ok 1", "full screen");
        BenchRequire(
            WaitUntil(
                [&] { return m_display->SizeOf(m_display->MainWindow()) == std::make_pair(width, height); },
                std::chrono::seconds(60)),
            "full-screen window");
    }
    ~ProgramSlideshow() {
        g_subprocess_send_signal(m_program, SIGTERM);
        if (!WaitUntil([&] { return g_subprocess_get_identifier(m_program) == nullptr; },
                       std::chrono::seconds(60)))
            g_subprocess_force_exit(m_program);
        (void)g_subprocess_wait(m_program, nullptr, nullptr); // ended either way
        g_object_unref(m_program);
        m_display.reset();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    ProgramSlideshow(const ProgramSlideshow&) = delete;
    ProgramSlideshow& operator=(const ProgramSlideshow&) = delete;

    const PrivateDisplay& Server() const { return *m_display; }
    // The program's process id, as text.
    std::string Process() const {
        const char* id = g_subprocess_get_identifier(m_program);
        return id ? id : "";
    }
    // The answer to a request of the program's test channel; empty when none
    // came.
    std::string Ask(const std::string& request) const {
        const std::string socket = (m_root / "runtime" / "___glimmerboxWindowClass___").string();
        std::string answer;
        return platform::SendListenerRequest(socket, request, std::chrono::seconds(60), answer)
                   ? answer
                   : std::string();
    }

private:
    bool WaitForView(const std::string& prefix) const {
        return WaitUntil([&] { return Ask("view").rfind("view " + prefix, 0) == 0; },
                         std::chrono::seconds(180));
    }

    int m_width;
    int m_height;
    fs::path m_root;
    std::unique_ptr<PrivateDisplay> m_display;
    GSubprocess* m_program = nullptr;
};

// The real program playing a Dissolve full screen: its frame timing on the
// X server and in its own paints (through its test request channel).
void ProgramDissolve(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto seconds = std::chrono::seconds(state.range(2));
    for (auto _ : state) {
        ProgramSlideshow program(width, height, 0);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the first slides are prepared

        DamageCounter damage(program.Server().Name(), program.Server().MainWindow());
        BenchRequire(program.Ask("frames start") == "frames 1", "paint timing");
        std::this_thread::sleep_for(seconds);
        const std::string paints = program.Ask("frames stop");
        ReportDamage(state, TransitionIntervals(damage.Stop()));
        unsigned long count = 0;
        double median = 0, p99 = 0, share = 0;
        if (std::sscanf(paints.c_str(), "frames %lu %lf %lf %lf", &count, &median, &p99, &share) == 4) {
            state.counters["paint_intervals"] = double(count);
            state.counters["paint_median_ms"] = median;
            state.counters["paint_p99_ms"] = p99;
            state.counters["paint_within_25ms_share"] = share;
        }
    }
}
// Long enough for several transitions at the default pace.
BENCHMARK(ProgramDissolve)
    ->Args({1920, 1080, 15})
    ->Args({3840, 2160, 15})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

// The real program while one photo stands still, full screen: the slide's
// display time is two minutes, so once its images are made (the processor
// use stays below a twentieth of a core for three seconds in a row, the
// preparation being over) nothing should happen until the transition. Measured for the given
// seconds: the program's processor time in percent of one core, that of the
// processes it started (the web views' processes) and that of the X server,
// and the window's updates on the X server (damage events).
void ProgramStillSlide(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto seconds = std::chrono::seconds(state.range(2));
    for (auto _ : state) {
        ProgramSlideshow program(width, height, 120);
        const std::string process = program.Process();
        int quietSeconds = 0;
        const auto settled = WaitUntil(
            [&] {
                const double before = ProcessCpuSeconds(process);
                std::this_thread::sleep_for(std::chrono::seconds(1));
                quietSeconds = ProcessCpuSeconds(process) - before < 0.05 ? quietSeconds + 1 : 0;
                return quietSeconds == 3;
            },
            std::chrono::seconds(120));
        BenchRequire(settled, "the slide's images made");
        const auto cpuOfAll = [](const std::vector<std::string>& processes) {
            double total = 0;
            for (const auto& id : processes)
                total += ProcessCpuSeconds(id);
            return total;
        };
        const std::vector<std::string> children = Descendants(process);
        const std::string server = program.Server().Process();
        DamageCounter damage(program.Server().Name(), program.Server().MainWindow());
        const double ownBefore = ProcessCpuSeconds(process);
        const double childrenBefore = cpuOfAll(children);
        const double serverBefore = ProcessCpuSeconds(server);
        const auto start = Clock::now();
        std::this_thread::sleep_for(seconds);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (ProcessCpuSeconds(process) - ownBefore) / wall;
        state.counters["web_processes_cpu_percent"] = 100.0 * (cpuOfAll(children) - childrenBefore) / wall;
        state.counters["x_server_cpu_percent"] = 100.0 * (ProcessCpuSeconds(server) - serverBefore) / wall;
        state.counters["x_updates"] = static_cast<double>(damage.Stop().size());
        BenchRequire(program.Ask("view").rfind("view PhotoSlideshow", 0) == 0, "still playing");
    }
}
BENCHMARK(ProgramStillSlide)
    ->Args({3840, 2160, 10})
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
BENCHMARK(StillPhotoCpu)
    ->Args({1920, 1080, 10})
    ->Args({3840, 2160, 10})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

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
