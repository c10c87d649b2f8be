// Start-up: the time from starting the program to its window being mapped,
// and the memory of the program and every process it started 5 s later,
// beside a minimal GTK window (this executable started again with
// --minimal-window) measured the same way in the same run. Each start gets a
// fresh, empty user folder.
//
// Needs a display: run it under xvfb-run, with no window manager (a mapped
// top-level window is then a child of the root window). The two are started
// in turns and the medians reported: the machine is shared.

#include <benchmark/benchmark.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_self;

// The process and everything it started, by parent links in /proc.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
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

struct Start {
    double mappedSeconds = 0;
    TreeMemory memory;
    bool ok = false;
};

// Starts `argv` with a fresh user folder, waits for a top-level window to be
// mapped (at most 60 s), then 5 s more, takes the memory and stops it.
Start Measure(Display* display, const std::vector<std::string>& argv) {
    Start result;
    char folder[] = "/tmp/glimmerbox-startup-XXXXXX";
    if (!mkdtemp(folder))
        return result;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string("XDG_DATA_HOME=") + folder);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    XSync(display, True); // drop notices from before the start
    auto started = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) == 0) {
        auto deadline = started + std::chrono::seconds(60);
        while (!result.ok && Clock::now() < deadline) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify && !result.ok) {
                    result.mappedSeconds = std::chrono::duration<double>(Clock::now() - started).count();
                    result.ok = true;
                }
            }
            if (!result.ok)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (result.ok) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            result.memory = MeasureTree(pid);
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Starts the program and the minimal window in turns, kRounds times each,
// and gives the medians of both.
void BM_StartUpBesideMinimalWindow(benchmark::State& state) {
    constexpr int kRounds = 5;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const std::vector<std::string> program = {GLIMMERBOX_PROGRAM};
    const std::vector<std::string> minimal = {g_self, "--minimal-window"};
    for (auto _ : state) {
        std::vector<double> ourMs, ourPss, ourDirty, minimalMs, minimalPss, minimalDirty;
        int ourProcesses = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (bool ours : {round % 2 == 0, round % 2 != 0}) {
                Start start = Measure(display, ours ? program : minimal);
                if (!start.ok) {
                    state.SkipWithError("no window was mapped");
                    XCloseDisplay(display);
                    return;
                }
                (ours ? ourMs : minimalMs).push_back(start.mappedSeconds * 1000);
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

// The anchor: a GTK window of the program's size and nothing else.
int MinimalWindow(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    g_unix_signal_add(
        SIGTERM,
        +[](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--minimal-window") == 0)
        return MinimalWindow(argc, argv);
    g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
