// The return to an album whose tiles exist, in the real program (the
// glimmerbox program built beside this benchmark, or the one named by
// GLIMMERBOX_BENCH_PROGRAM, so that another build can be measured in the
// same run): a folder of 300 photos (the repository's sample photos, copied
// under names of their own) linked as a new user would, opened once so that
// every tile is made, then, in each iteration, the home page and the album
// again. While the album opens again, a thread of this benchmark asks the
// program what it shows over its request channel, a new request 2 ms after
// the last was answered; the program's UI thread answers between the
// window's own events, so the slowest answer is the longest the window did
// not answer (`slowest_answer_ms`, the median of the iterations and the
// worst one). The iteration's time is that slowest answer.
//
// GLIMMERBOX_BENCH_SCREENSHOTS names a folder that gets the screen at
// 100, 250, 500 and 1000 ms after each opening (PNG).
//
// Needs a display of its own and a session bus:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- build/release/bench/album_return_bench

#include "bench/BenchProgram.h"
#include "bench/BenchRequire.h"
#include "platform/ActivationChannel.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPhotos = 300;

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The screen as the X server shows it now, written to `file`.
void SaveScreen(const std::string& file) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes size{};
    XGetWindowAttributes(display, root, &size);
    if (XImage* image = XGetImage(display, root, 0, 0, size.width, size.height, AllPlanes, ZPixmap)) {
        cv::Mat picture(size.height, size.width, CV_8UC3);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF);
            }
        XDestroyImage(image);
        (void)cv::imwrite(file, picture);
    }
    XCloseDisplay(display);
}

// The real program with a folder of 300 photos linked, on this benchmark's
// display, its album opened once (every tile made) and left for the home
// page. Ends the program and removes its folders when it goes.
class AlbumProgram {
public:
    AlbumProgram() {
        gchar* made = g_dir_make_tmp("glimmerbox-album-return-bench-XXXXXX", nullptr);
        BenchRequire(made != nullptr, "temporary folder");
        m_root = made;
        g_free(made);
        for (const char* name : {"home", "data", "config", "cache", "runtime", "pictures"})
            fs::create_directories(m_root / name);
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        std::vector<fs::path> samples;
        for (const auto& entry :
             fs::directory_iterator(fs::path(GLIMMERBOX_BENCH_SOURCE_DIR) / "testdata/exif/orientation"))
            samples.push_back(entry.path());
        std::sort(samples.begin(), samples.end());
        BenchRequire(!samples.empty(), "sample photos");
        for (int i = 0; i < kPhotos; ++i)
            fs::copy_file(samples[i % samples.size()],
                          m_root / "pictures" / ("photo" + std::to_string(1000 + i) + ".jpg"));
        m_account = LinkFolder(m_root / "data", m_root / "pictures", 0);

        const char* chosen = std::getenv("GLIMMERBOX_BENCH_PROGRAM");
        const std::string program = chosen && *chosen ? chosen : GLIMMERBOX_PROGRAM;
        m_program = StartNewUserProgram(program, m_root, "");
        BenchRequire(WaitForView("Home"), "home page");
        std::fprintf(stderr, "program %s\n", g_subprocess_get_identifier(m_program));

        // The first opening makes the tiles.
        Open();
        BenchRequire(WaitUntil([&] { return TileCount() >= kPhotos; }, 600s), "every tile made");
        std::this_thread::sleep_for(2s); // the page takes the last of them
        GoHome();
    }
    ~AlbumProgram() {
        g_subprocess_send_signal(m_program, SIGTERM);
        if (!WaitUntil([&] { return g_subprocess_get_identifier(m_program) == nullptr; }, 60s))
            g_subprocess_force_exit(m_program);
        (void)g_subprocess_wait(m_program, nullptr, nullptr); // ended either way
        g_object_unref(m_program);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    AlbumProgram(const AlbumProgram&) = delete;
    AlbumProgram& operator=(const AlbumProgram&) = delete;

    void Open() const {
        BenchRequire(Ask("run ShowView(PhotoAlbum|Folder|" + m_account + ")") == "ok 1", "opening the album");
        BenchRequire(WaitForView("PhotoAlbum(Folder|"), "album page");
    }
    void GoHome() const {
        BenchRequire(Ask("run ReturnRootView") == "ok 1", "home");
        BenchRequire(WaitForView("Home"), "home page");
    }

    // The answer to a request of the program's test channel; empty when none
    // came.
    std::string Ask(const std::string& request) const {
        std::string answer;
        return platform::SendListenerRequest(Socket(), request, 60s, answer) ? answer : std::string();
    }
    std::string Socket() const { return (m_root / "runtime" / "___glimmerboxWindowClass___").string(); }

private:
    bool WaitForView(const std::string& prefix) const {
        return WaitUntil([&] { return Ask("view").rfind("view " + prefix, 0) == 0; }, 180s);
    }
    // The tiles the program made of the account's photos (their previews
    // not counted).
    int TileCount() const {
        int count = 0;
        std::error_code error;
        for (const char* folder : {"data", "cache"})
            for (fs::recursive_directory_iterator it(m_root / folder, error), end; !error && it != end;
                 it.increment(error)) {
                const std::string path = it->path().string();
                if (it->path().filename().string().rfind("photo", 0) == 0 &&
                    path.find(m_account) != std::string::npos &&
                    path.find("LocalPreviews") == std::string::npos && it->is_regular_file(error))
                    ++count;
            }
        return count;
    }

    fs::path m_root;
    std::string m_account;
    GSubprocess* m_program = nullptr;
};

// Asks the program "view" from a thread of its own, 2 ms after each answer,
// and keeps the slowest answer.
class AnswerWatch {
public:
    explicit AnswerWatch(std::string socket)
        : m_socket(std::move(socket)), m_thread([this] {
              while (!m_stop) {
                  const auto sent = Clock::now();
                  std::string answer;
                  (void)platform::SendListenerRequest(m_socket, "view", 60s, answer); // timed either way
                  const auto took = Clock::now() - sent;
                  if (took > m_slowest.load()) {
                      m_slowest = took;
                      m_slowestSent = sent - m_start;
                  }
                  std::this_thread::sleep_for(2ms);
              }
          }) {}
    ~AnswerWatch() {
        m_stop = true;
        m_thread.join();
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;
    double SlowestMs() const { return std::chrono::duration<double, std::milli>(m_slowest.load()).count(); }
    // When the slowest request was sent, from the watch's start.
    double SlowestSentMs() const {
        return std::chrono::duration<double, std::milli>(m_slowestSent.load()).count();
    }

private:
    const std::string m_socket;
    const Clock::time_point m_start = Clock::now();
    std::atomic<bool> m_stop{false};
    std::atomic<Clock::duration> m_slowest{Clock::duration::zero()};
    std::atomic<Clock::duration> m_slowestSent{Clock::duration::zero()};
    std::thread m_thread;
};

void AlbumReturn(benchmark::State& state) {
    AlbumProgram program;
    const char* screenshots = std::getenv("GLIMMERBOX_BENCH_SCREENSHOTS");
    std::vector<double> slowest;
    for (auto _ : state) {
        std::this_thread::sleep_for(1s); // the home page settles
        double ms = 0;
        {
            AnswerWatch watch(program.Socket());
            const auto start = Clock::now();
            std::thread shots([&] {
                if (!screenshots)
                    return;
                for (int at : {100, 250, 500, 1000}) {
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
                    SaveScreen(std::string(screenshots) + "/return" + std::to_string(slowest.size()) + "-" +
                               std::to_string(at) + "ms.png");
                }
            });
            program.Open();
            std::this_thread::sleep_until(start + 3s); // the page and its tiles come
            shots.join();
            ms = watch.SlowestMs();
            std::fprintf(
                stderr,
                "opening %zu at %.3f s of the monotonic clock: slowest answer %.1f ms, asked %.0f ms "
                "after the opening\n",
                slowest.size() + 1, std::chrono::duration<double>(start.time_since_epoch()).count(), ms,
                watch.SlowestSentMs());
        }
        slowest.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        program.GoHome();
    }
    std::sort(slowest.begin(), slowest.end());
    state.counters["slowest_answer_median_ms"] = slowest[slowest.size() / 2];
    state.counters["slowest_answer_max_ms"] = slowest.back();
    state.counters["slowest_answer_min_ms"] = slowest.front();
}
BENCHMARK(AlbumReturn)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
