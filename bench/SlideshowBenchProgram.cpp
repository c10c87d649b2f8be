// One file of the slideshow benchmark (slideshow_bench.cpp): the real program,
// the glimmerbox program built beside this benchmark, with its frame, bars
// and frame background, full screen on an X server of its own of the same
// size, a folder of photos linked as a new user would. ProgramDissolve plays
// a Dissolve and counts its frames on the X server (damage events of the
// window: `x_*` counters) and in the program's own paints (`paint_*`); only
// intervals shorter than a second, those of a running transition, count.
// It plays through ten slide changes after the first (`x_slide_changes`
// counts the still phases that ended) and reports their pace
// (`x_change_every_ms`); `x_longest_ms` is the longest interval of the run,
// `x_change_longest_ms` the longest around the slide changes.
// ProgramStillSlide measures the processor use while its slide stands still,
// with its web processes and its X server counted apart. Their anchors, the
// bare canvas in a plain window, are in SlideshowBenchWindow.cpp.

#include "bench/BenchProgram.h"
#include "bench/BenchRequire.h"
#include "bench/SlideshowBench.h"
#include "platform/ActivationChannel.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

using slideshowbench::Clock;
using slideshowbench::DamageCounter;
using slideshowbench::FromFirstSlideChange;
using slideshowbench::LongestAroundSlideChanges;
using slideshowbench::ReportDamage;
using slideshowbench::SlideChangePeriod;
using slideshowbench::SlideChanges;
using slideshowbench::TransitionIntervals;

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
        m_program = StartNewUserProgram(GLIMMERBOX_PROGRAM, m_root, m_display->Name());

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
// X server and in its own paints (through its test request channel), over
// the given number of slide changes after the first one (the first slides'
// preparation, part of the start, is left out), or until the time limit in
// seconds. `x_change_every_ms` is the slides' pace: the mean time from one
// slide change to the next, beside the interval the settings give.
void ProgramDissolve(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int changes = static_cast<int>(state.range(2));
    const auto limit = std::chrono::seconds(state.range(3));
    for (auto _ : state) {
        ProgramSlideshow program(width, height, 0);
        DamageCounter damage(program.Server().Name(), program.Server().MainWindow());
        const auto changed = [&](int count) {
            return WaitUntil([&] { return damage.SlideChangesSoFar() >= count; }, limit);
        };
        BenchRequire(changed(1), "the first slide change");
        BenchRequire(program.Ask("frames start") == "frames 1", "paint timing");
        (void)changed(1 + changes); // fewer within the limit show in x_slide_changes
        const std::string paints = program.Ask("frames stop");
        const std::vector<Clock::time_point> updates = FromFirstSlideChange(damage.Stop());
        ReportDamage(state, TransitionIntervals(updates));
        state.counters["x_slide_changes"] = SlideChanges(updates);
        state.counters["x_change_longest_ms"] = LongestAroundSlideChanges(updates);
        state.counters["x_change_every_ms"] = SlideChangePeriod(updates);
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
// Ten slide changes at the default pace (a two-second Dissolve every five
// seconds), and the transitions around them, within two minutes.
BENCHMARK(ProgramDissolve)
    ->Args({1920, 1080, 10, 120})
    ->Args({3840, 2160, 10, 120})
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

} // namespace
