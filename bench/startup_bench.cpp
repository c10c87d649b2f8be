// Start-up of the program as a new user meets it, each start with a fresh,
// empty home, data, settings, cache and runtime folder, beside an anchor
// started the same way in the same run, in turns, medians reported (the
// machine is shared):
//
// - StartUpToHomePage: the program that `scripts/run` (the README's run
//   command) builds and starts, build/release/shell/win/glimmerbox when this
//   benchmark is built in build/release, started directly (the build is
//   already done): the time to its main window being mapped and to the home
//   page's document-complete, after the page's own handler filled it. The
//   program tells the latter through the socket of
//   platform/DocumentCompleteReport.h, which only this benchmark sets. The
//   anchor is a bare GTK window with a WebKit view loading one local page
//   (this executable started again with --bare-web-view), same two times.
// - StartUpWithAndWithoutImportHooks: the program beside the same program
//   built with its import hooks left out (glimmerbox_without_import_hooks,
//   from the program's own main), the same two times: what
//   the hooks cost the start-up.
// - StartUpBesideMinimalWindow: the time to the window and the memory of the
//   program and every process it started 5 s later, beside a GTK window of
//   the same size and nothing else (--minimal-window).
//
// Needs a display: run it under xvfb-run, with no window manager (a mapped
// top-level window is then a child of the root window), and a session bus
// as a desktop has one:
//
//   xvfb-run -a dbus-run-session -- build/release/bench/startup_bench

#include "platform/Display.h"
#include "platform/DocumentCompleteReport.h"

#include <benchmark/benchmark.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program's main window is this size; the anchors take the same.
constexpr int kWidth = 1024;
constexpr int kHeight = 700;
// Where the program's home page lies below its resource folder.
constexpr const char* kHomePage = "/templates/Glimmerbox/views/Home/index.html";

std::string g_self;
std::string g_anchorPage; // file URL of the bare web view's page

// The process and everything it started, by parent links in /proc.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            children.emplace(parent, std::stoi(name));
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

// Memory of the whole tree, in kB: proportional (shared pages split between
// every process on the machine that maps them, so it moves with what else
// runs) and private dirty (pages written by the process itself, which other
// processes do not change).
struct TreeMemory {
    long pssKb = 0;
    long privateDirtyKb = 0;
    int processes = 0;
};
TreeMemory MeasureTree(pid_t root) {
    TreeMemory total;
    for (pid_t pid : ProcessTree(root)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        ++total.processes;
        while (std::getline(in, line)) {
            if (line.rfind("Pss:", 0) == 0)
                total.pssKb += std::atol(line.c_str() + 4);
            else if (line.rfind("Private_Dirty:", 0) == 0)
                total.privateDirtyKb += std::atol(line.c_str() + 14);
        }
    }
    return total;
}

// A new user's folders below a temporary root, gone with it.
class NewUser {
public:
    NewUser() {
        char pattern[] = "/tmp/glimmerbox-startup-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_root = pattern;
        for (const char* name : {"home", "data", "config", "cache", "runtime"})
            fs::create_directories(m_root / name);
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
    }
    ~NewUser() {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }
    NewUser(const NewUser&) = delete;
    NewUser& operator=(const NewUser&) = delete;

    bool Made() const { return !m_root.empty(); }

    // This process's environment with the user's folders in place of the
    // caller's and none of the variables that only a developer or a test
    // sets (the program decides about compositing itself, as for a user).
    std::vector<std::string> Environment(int reportSocket) const {
        static const std::vector<std::string> kReplaced = {
            "HOME=",
            "XDG_DATA_HOME=",
            "XDG_CONFIG_HOME=",
            "XDG_CACHE_HOME=",
            "XDG_RUNTIME_DIR=",
            "GLIMMERBOX_RESOURCES=",
            "GLIMMERBOX_ACTION_REQUESTS=",
            "NO_AT_BRIDGE=",
            "WEBKIT_DISABLE_COMPOSITING_MODE=",
            "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=",
            std::string(platform::kDocumentCompleteSocketVariable) + "="};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::none_of(kReplaced.begin(), kReplaced.end(), [&](const std::string& name) {
                    return std::strncmp(*e, name.c_str(), name.size()) == 0;
                }))
                env.emplace_back(*e);
        }
        const std::string root = m_root.string();
        env.push_back("HOME=" + root + "/home");
        env.push_back("XDG_DATA_HOME=" + root + "/data");
        env.push_back("XDG_CONFIG_HOME=" + root + "/config");
        env.push_back("XDG_CACHE_HOME=" + root + "/cache");
        env.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
        if (reportSocket >= 0)
            env.push_back(std::string(platform::kDocumentCompleteSocketVariable) + "=" +
                          std::to_string(reportSocket));
        return env;
    }

private:
    fs::path m_root;
};

struct Start {
    std::optional<double> mappedSeconds;
    std::optional<double> documentSeconds;
    TreeMemory memory;
};

struct Measurement {
    // Whether a completed document's address is the page waited for; none
    // when no page is waited for.
    std::function<bool(const std::string& uri)> wantedPage;
    bool memoryAfter5s = false;
};

// Ends `pid`: SIGTERM, then SIGKILL when it has not ended after 30 s.
void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts `argv` as a new user and waits (at most 120 s) for a top-level
// window to be mapped and, when asked, for the wanted page to complete.
Start Measure(Display* display, const std::vector<std::string>& argv, const Measurement& how) {
    Start result;
    NewUser user;
    int report[2] = {-1, -1};
    if (!user.Made() || (how.wantedPage && socketpair(AF_UNIX, SOCK_DGRAM, 0, report) != 0))
        return result;
    if (report[0] >= 0)
        (void)fcntl(report[0], F_SETFD, FD_CLOEXEC); // only the child keeps the sending end
    std::vector<std::string> env = user.Environment(report[1]);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    XSync(display, True); // drop notices from before the start
    const auto started = Clock::now();
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) == 0;
    if (report[1] >= 0)
        close(report[1]);
    if (spawned) {
        const auto deadline = started + std::chrono::seconds(120);
        auto done = [&] { return result.mappedSeconds && (!how.wantedPage || result.documentSeconds); };
        while (!done() && Clock::now() < deadline) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify && !event.xmap.override_redirect && !result.mappedSeconds)
                    result.mappedSeconds = since();
            }
            char uri[4096];
            ssize_t size = 0;
            while (report[0] >= 0 && (size = recv(report[0], uri, sizeof uri, MSG_DONTWAIT)) > 0) {
                if (!result.documentSeconds && how.wantedPage(std::string(uri, size)))
                    result.documentSeconds = since();
            }
            pollfd wait[2] = {{ConnectionNumber(display), POLLIN, 0}, {report[0], POLLIN, 0}};
            if (!done())
                (void)poll(wait, report[0] >= 0 ? 2 : 1, 50); // a wake-up only; the loop looks again
        }
        if (done() && how.memoryAfter5s) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            result.memory = MeasureTree(pid);
        }
        Stop(pid);
    }
    if (report[0] >= 0)
        close(report[0]);
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

Display* OpenWatchedDisplay(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        state.SkipWithError("no display");
    else
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    return display;
}

// Starts the program and the bare web view in turns, kRounds times each
// (which one goes first alternates), and gives the medians of both.
void BM_StartUpToHomePage(benchmark::State& state) {
    constexpr int kRounds = 7;
    Display* display = OpenWatchedDisplay(state);
    if (!display)
        return;
    const std::vector<std::string> program = {GLIMMERBOX_PROGRAM};
    const std::vector<std::string> bare = {g_self, "--bare-web-view", g_anchorPage};
    const Measurement home{[](const std::string& uri) { return uri.find(kHomePage) != std::string::npos; }};
    const Measurement page{[](const std::string& uri) { return uri == g_anchorPage; }};
    // One start of each first, not counted: the first start on the session
    // bus starts the accessibility bus, which a desktop runs already, and
    // reads the libraries into the file cache.
    (void)Measure(display, bare, page);
    (void)Measure(display, program, home);
    for (auto _ : state) {
        std::vector<double> ourWindow, ourPage, bareWindow, barePage;
        for (int round = 0; round < kRounds; ++round) {
            for (bool ours : {round % 2 == 0, round % 2 != 0}) {
                Start start = Measure(display, ours ? program : bare, ours ? home : page);
                if (!start.mappedSeconds || !start.documentSeconds) {
                    state.SkipWithError(!start.mappedSeconds ? "no window was mapped"
                                        : ours               ? "the home page did not complete"
                                                             : "the page did not complete");
                    XCloseDisplay(display);
                    return;
                }
                (ours ? ourWindow : bareWindow).push_back(*start.mappedSeconds * 1000);
                (ours ? ourPage : barePage).push_back(*start.documentSeconds * 1000);
            }
        }
        state.counters["glimmerbox_window_mapped_ms"] = Median(ourWindow);
        state.counters["glimmerbox_home_page_complete_ms"] = Median(ourPage);
        state.counters["bare_web_view_window_mapped_ms"] = Median(bareWindow);
        state.counters["bare_web_view_page_complete_ms"] = Median(barePage);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_StartUpToHomePage)->Iterations(1)->Unit(benchmark::kSecond);

// Starts the program with and without its import hooks in turns, kRounds
// times each, and gives the medians of both.
void BM_StartUpWithAndWithoutImportHooks(benchmark::State& state) {
    constexpr int kRounds = 7;
    Display* display = OpenWatchedDisplay(state);
    if (!display)
        return;
    const std::vector<std::string> hooked = {GLIMMERBOX_PROGRAM};
    const std::vector<std::string> unhooked = {GLIMMERBOX_PROGRAM_WITHOUT_IMPORT_HOOKS};
    const Measurement home{[](const std::string& uri) { return uri.find(kHomePage) != std::string::npos; }};
    (void)Measure(display, unhooked, home); // as above: the first start is not counted
    for (auto _ : state) {
        std::vector<double> window[2], page[2];
        for (int round = 0; round < kRounds; ++round) {
            for (int hooks : {round % 2, 1 - round % 2}) {
                Start start = Measure(display, hooks ? hooked : unhooked, home);
                if (!start.mappedSeconds || !start.documentSeconds) {
                    state.SkipWithError(!start.mappedSeconds ? "no window was mapped"
                                                             : "the home page did not complete");
                    XCloseDisplay(display);
                    return;
                }
                window[hooks].push_back(*start.mappedSeconds * 1000);
                page[hooks].push_back(*start.documentSeconds * 1000);
            }
        }
        state.counters["hooked_window_mapped_ms"] = Median(window[1]);
        state.counters["hooked_home_page_complete_ms"] = Median(page[1]);
        state.counters["without_hooks_window_mapped_ms"] = Median(window[0]);
        state.counters["without_hooks_home_page_complete_ms"] = Median(page[0]);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_StartUpWithAndWithoutImportHooks)->Iterations(1)->Unit(benchmark::kSecond);

// Starts the program and the minimal window in turns, kRounds times each,
// and gives the medians of both.
void BM_StartUpBesideMinimalWindow(benchmark::State& state) {
    constexpr int kRounds = 5;
    Display* display = OpenWatchedDisplay(state);
    if (!display)
        return;
    const std::vector<std::string> program = {GLIMMERBOX_PROGRAM};
    const std::vector<std::string> minimal = {g_self, "--minimal-window"};
    Measurement memory;
    memory.memoryAfter5s = true;
    for (auto _ : state) {
        std::vector<double> ourMs, ourPss, ourDirty, minimalMs, minimalPss, minimalDirty;
        int ourProcesses = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (bool ours : {round % 2 == 0, round % 2 != 0}) {
                Start start = Measure(display, ours ? program : minimal, memory);
                if (!start.mappedSeconds) {
                    state.SkipWithError("no window was mapped");
                    XCloseDisplay(display);
                    return;
                }
                (ours ? ourMs : minimalMs).push_back(*start.mappedSeconds * 1000);
                (ours ? ourPss : minimalPss).push_back(start.memory.pssKb / 1024.0);
                (ours ? ourDirty : minimalDirty).push_back(start.memory.privateDirtyKb / 1024.0);
                if (ours)
                    ourProcesses = start.memory.processes;
            }
        }
        state.counters["glimmerbox_mapped_ms"] = Median(ourMs);
        state.counters["minimal_mapped_ms"] = Median(minimalMs);
        state.counters["glimmerbox_PSS_MB_after_5s"] = Median(ourPss);
        state.counters["minimal_PSS_MB_after_5s"] = Median(minimalPss);
        state.counters["glimmerbox_private_dirty_MB_after_5s"] = Median(ourDirty);
        state.counters["minimal_private_dirty_MB_after_5s"] = Median(minimalDirty);
        state.counters["glimmerbox_processes"] = ourProcesses;
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_StartUpBesideMinimalWindow)->Iterations(1)->Unit(benchmark::kSecond);

// The bare web view's page: local, with a style sheet and a script of its
// own, like a page of the program. Its folder goes at the end of the run.
std::string WriteAnchorPage(const fs::path& folder) {
    std::ofstream(folder / "page.css")
        << "body { margin: 0; font: 14px sans-serif; background: #202428; color: #eee; }\n"
           "h1 { font-weight: normal; margin: 24px; }\n"
           ".tile { display: inline-block; width: 160px; height: 120px; margin: 8px;"
           " background: #3a6ea5; }\n";
    std::ofstream(folder / "page.js") << "document.addEventListener('DOMContentLoaded', function () {"
                                         " document.title = 'Ready'; });\n";
    std::ofstream(folder / "index.html")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Home</title>"
           "<link rel=\"stylesheet\" href=\"page.css\"><script src=\"page.js\"></script></head><body>"
           "<h1>Photos</h1><div class=\"tile\"></div><div class=\"tile\"></div><div class=\"tile\"></div>"
           "</body></html>";
    gchar* uri = g_filename_to_uri((folder / "index.html").c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

gboolean QuitOnSignal(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

GtkWidget* AnchorWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);
    return window;
}

// An anchor: a GTK window of the program's size and nothing else.
int MinimalWindow(int argc, char** argv) {
    gtk_init(&argc, &argv);
    gtk_widget_show_all(AnchorWindow());
    gtk_main();
    return 0;
}

// An anchor: a GTK window with one WebKit view loading the local page
// `argv[2]`, drawn the way the program draws its pages on this display
// (compositing and GPU drawing only with hardware GL), reporting its
// document-complete as the program does.
int BareWebView(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (!platform::HasHardwareGL())
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    GtkWidget* window = AnchorWindow();
    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     platform::HasHardwareGL()
                                                         ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* web, WebKitLoadEvent event, gpointer) {
                         if (event == WEBKIT_LOAD_FINISHED)
                             platform::ReportDocumentComplete(webkit_web_view_get_uri(web));
                     }),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--minimal-window") == 0)
        return MinimalWindow(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--bare-web-view") == 0)
        return BareWebView(argc, argv);
    g_self = fs::read_symlink("/proc/self/exe").string();
    char pattern[] = "/tmp/glimmerbox-startup-page-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_anchorPage = WriteAnchorPage(pattern);
    std::fprintf(
        stderr, "startup_bench: starting %s%s\n", GLIMMERBOX_PROGRAM,
        std::getenv("DBUS_SESSION_BUS_ADDRESS") ? "" : " without a session bus (see the top of the source)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return 0;
}
