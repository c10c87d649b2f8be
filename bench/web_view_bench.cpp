// The embedded browser: time from a navigation to its completed document in
// a fresh view (its web process started for it) and in a view that has shown
// the page before, the round trip of a script function call, and the
// resident memory each further view adds; for the web view, for a whole page
// of the browser host in the main frame, and beside a bare WebKitWebView
// doing the same in the same run, with the same GPU policy and process
// model. Under Xvfb "GPU" drawing is software GL (llvmpipe): no hardware GL
// display is at hand here.

#include "bench/BenchRequire.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/win/QXWinMFCBrowserView.h"
#include "platform/ChildProcesses.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"
#include "platform/WebView.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_pageUri;

// A page like the application's own: a style sheet, a script and some markup.
std::string WritePage() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimmerbox-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    std::filesystem::path folder = pattern;
    std::ofstream(folder / "page.css")
        << "body { margin: 0; font: 14px sans-serif; background: #202428; }\n"
           ".tile { display: inline-block; width: 120px; height: 90px; margin: 4px;"
           " background: #3a6ea5; color: white; }\n";
    std::ofstream(folder / "page.js") << "function GetState() { return 'ready'; }\n"
                                         "function AddTile(text) { var d = document.createElement('div');"
                                         " d.className = 'tile'; d.textContent = text;"
                                         " document.body.appendChild(d); }\n";
    std::string tiles;
    for (int i = 0; i < 40; ++i)
        tiles += "<div class=\"tile\">Album " + std::to_string(i) + "</div>";
    std::ofstream(folder / "index.html")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Albums</title>"
           "<link rel=\"stylesheet\" href=\"page.css\"><script src=\"page.js\"></script></head><body>"
        << tiles << "</body></html>";
    gchar* uri = g_filename_to_uri((folder / "index.html").c_str(), nullptr, nullptr);
    std::string out = uri;
    g_free(uri);
    return out;
}

void Spin(const bool& done) {
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
}

// A window per view, as the application shows its pages.
struct Window {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    explicit Window(GtkWidget* child) {
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
        gtk_container_add(GTK_CONTAINER(window), child);
        gtk_widget_show_all(window);
    }
    ~Window() { gtk_widget_destroy(window); }
};

// The options a view is made with: the program's own (GPU drawing only on a
// display with hardware GL), or fixed ones.
struct Shipped {
    static platform::WebViewOptions Get() { return {}; }
};
template <bool Gpu, bool SharedProcess> struct Fixed {
    static platform::WebViewOptions Get() {
        platform::WebViewOptions options;
        options.hardwareAcceleration = Gpu;
        options.shareProcess = SharedProcess;
        return options;
    }
};

// Ours.
template <typename Options> struct OurViewWith {
    platform::WebView view{Options::Get()};
    Window window{view.Widget()};
    bool done = false;
    OurViewWith() {
        view.SetDocumentComplete([this](const std::string&) { done = true; });
    }
    double Load() {
        done = false;
        auto start = Clock::now();
        view.LoadUri(g_pageUri);
        Spin(done);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

using OurView = OurViewWith<Shipped>;

// The bare views alive, oldest first: a bare view that shares its process
// is related to the first.
std::vector<GtkWidget*>& LiveBareViews() {
    static std::vector<GtkWidget*> views;
    return views;
}

GtkWidget* NewBareView(bool sharedProcess) {
    if (sharedProcess && !LiveBareViews().empty())
        return webkit_web_view_new_with_related_view(WEBKIT_WEB_VIEW(LiveBareViews().front()));
    return webkit_web_view_new();
}

// Bare WebKit with the same GPU policy and process model as ours, the first
// finished load counts.
template <typename Options> struct BareViewWith {
    GtkWidget* widget = NewBareView(Options::Get().shareProcess);
    Window window{widget};
    bool done = false;
    BareViewWith() {
        LiveBareViews().push_back(widget);
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)),
            Options::Get().hardwareAcceleration ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        g_signal_connect(widget, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 static_cast<BareViewWith*>(self)->done = true;
                         }),
                         this);
    }
    ~BareViewWith() { std::erase(LiveBareViews(), widget); }
    double Load() {
        done = false;
        auto start = Clock::now();
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widget), g_pageUri.c_str());
        Spin(done);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

using BareView = BareViewWith<Shipped>;

// A page of the browser host (QXBrowserView over QXWinMFCBrowserView) in the
// main frame, made active and shown as the view stack shows its top view;
// the one before it is hidden.
class HostPage final : public QXBrowserView, public IQXBrowserHandler {
public:
    bool done = false;
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>&, const wchar_t*, bool&) override {
        return QXResult::Ok;
    }
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring& url) override {
        done = url != L"about:blank";
        return QXResult::Ok;
    }
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>&, const std::wstring&,
                           const std::wstring&) override {
        return QXResult::Ok;
    }
};

std::shared_ptr<platform::MainFrameWindow>& Frame() {
    static auto frame = [] {
        auto made = std::make_shared<platform::MainFrameWindow>("bench", 800, 600);
        made->Show();
        InstallWinMFCBrowserView(made);
        return made;
    }();
    return frame;
}

struct HostView {
    std::shared_ptr<HostPage> page;
    HostView() {
        Frame(); // installs the host before the first page asks for it
        page = std::make_shared<HostPage>();
        BenchRequire(page->SetBackgroundColor(32, 36, 40), "background colour");
        BenchRequire(page->SetBrowserHandler(std::static_pointer_cast<IQXBrowserHandler>(page)), "handler");
        BenchRequire(
            page->Create(L"Bench", [](const std::shared_ptr<IQXView>&, QXResult code) { return code; }),
            "page creation");
        bool bars = false;
        BenchRequire(page->Activate(bars), "activation");
        BenchRequire(page->Show(), "showing the page");
    }
    ~HostView() { (void)page->Destroy({}); } // the page goes whatever it says
    double Load() {
        std::wstring url(g_pageUri.begin(), g_pageUri.end()); // the page's URL is ASCII
        page->done = false;
        auto start = Clock::now();
        if (page->Navigate(url.c_str()) != QXResult::Ok)
            return 0;
        Spin(page->done);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

template <typename View> void NavigateCold(benchmark::State& state) {
    for (auto _ : state) {
        auto view = std::make_unique<View>();
        state.SetIterationTime(view->Load());
    }
}

template <typename View> void NavigateWarm(benchmark::State& state) {
    View view;
    view.Load();
    for (auto _ : state)
        state.SetIterationTime(view.Load());
}

void CallFunctionOurs(benchmark::State& state) {
    OurView view;
    view.Load();
    for (auto _ : state) {
        platform::ScriptOutcome outcome = view.view.CallFunction("GetState");
        if (outcome.text != "ready")
            state.SkipWithError("the call did not answer");
    }
}

void CallFunctionHost(benchmark::State& state) {
    HostView view;
    view.Load();
    for (auto _ : state) {
        std::wstring text;
        QXResult called = view.page->CallJavaScriptFunctionWithCallback(
            L"GetState", [&](const std::wstring& t) { text = t; });
        if (called != QXResult::Ok || text != L"ready")
            state.SkipWithError("the call did not answer");
    }
}

void CallFunctionBare(benchmark::State& state) {
    BareView view;
    view.Load();
    for (auto _ : state) {
        bool done = false;
        webkit_web_view_evaluate_javascript(
            WEBKIT_WEB_VIEW(view.widget), "GetState()", -1, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer flag) {
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (value)
                    g_object_unref(value);
                *static_cast<bool*>(flag) = true;
            },
            &done);
        Spin(done);
    }
}

struct Memory {
    long rssKb = 0; // pages shared between the processes counted in each
    long pssKb = 0; // shared pages split between the processes that map them
};

// Memory of this process and every process it started (the web and network
// processes).
Memory TotalMemory() {
    auto add = [](const std::filesystem::path& rollup, Memory& total) {
        std::ifstream in(rollup);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("Rss:", 0) == 0)
                total.rssKb += std::atol(line.c_str() + 4);
            else if (line.rfind("Pss:", 0) == 0)
                total.pssKb += std::atol(line.c_str() + 4);
        }
    };
    Memory total;
    add("/proc/self/smaps_rollup", total);
    for (pid_t child : platform::ChildProcesses())
        add("/proc/" + std::to_string(child) + "/smaps_rollup", total);
    return total;
}

template <typename View> void MemoryPerView(benchmark::State& state) {
    constexpr int kViews = 10;
    for (auto _ : state) {
        std::vector<std::unique_ptr<View>> views;
        views.push_back(std::make_unique<View>());
        views.back()->Load();
        Memory first = TotalMemory();
        for (int i = 1; i < kViews; ++i) {
            if constexpr (std::is_same_v<View, HostView>)
                BenchRequire(views.back()->page->Hide(), "hiding the page");
            views.push_back(std::make_unique<View>());
            views.back()->Load();
        }
        Memory all = TotalMemory();
        state.counters["PSS_MB_per_further_view"] = (all.pssKb - first.pssKb) / 1024.0 / (kViews - 1);
        state.counters["RSS_MB_per_further_view"] = (all.rssKb - first.rssKb) / 1024.0 / (kViews - 1);
        state.counters["PSS_MB_10_views"] = all.pssKb / 1024.0;
    }
}

} // namespace

BENCHMARK(NavigateCold<OurView>)
    ->Name("NavigateToDocumentComplete/cold/ours")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NavigateCold<HostView>)
    ->Name("NavigateToDocumentComplete/cold/host_page")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NavigateCold<BareView>)
    ->Name("NavigateToDocumentComplete/cold/bare")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NavigateWarm<OurView>)
    ->Name("NavigateToDocumentComplete/warm/ours")
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NavigateWarm<HostView>)
    ->Name("NavigateToDocumentComplete/warm/host_page")
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NavigateWarm<BareView>)
    ->Name("NavigateToDocumentComplete/warm/bare")
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CallFunctionOurs)
    ->Name("CallScriptFunction/warm/ours")
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CallFunctionHost)
    ->Name("CallScriptFunction/warm/host_page")
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CallFunctionBare)
    ->Name("CallScriptFunction/warm/bare")
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
// Memory like for like: ours and bare WebKit with the same GPU policy and
// process model, each of the four, and the host's pages as shipped. The
// navigation and script benchmarks above run ours as shipped beside bare
// WebKit set up the same way.
#define MEMORY_PAIR(gpu, shared, name)                                                                       \
    BENCHMARK(MemoryPerView<OurViewWith<Fixed<gpu, shared>>>)                                                \
        ->Name("ResidentMemory/ten_views/ours/" name)                                                        \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK(MemoryPerView<BareViewWith<Fixed<gpu, shared>>>)                                               \
        ->Name("ResidentMemory/ten_views/bare/" name)                                                        \
        ->Iterations(1)                                                                                      \
        ->Unit(benchmark::kMillisecond)
MEMORY_PAIR(true, true, "gpu_always/shared_process");
MEMORY_PAIR(false, true, "gpu_never/shared_process");
MEMORY_PAIR(true, false, "gpu_always/own_process");
MEMORY_PAIR(false, false, "gpu_never/own_process");
#undef MEMORY_PAIR
BENCHMARK(MemoryPerView<HostView>)
    ->Name("ResidentMemory/ten_views/host_pages")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // As root WebKit cannot build its sandbox in a container.
    if (geteuid() == 0)
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "web_view_bench: no display; run it under xvfb-run\n");
        return 1;
    }
    platform::SetUiThreadToCurrent();
    std::fprintf(stderr, "web_view_bench: hardware GL %s, so pages draw %s the GPU as shipped\n",
                 platform::HasHardwareGL() ? "found" : "not found",
                 platform::WebViewOptions{}.hardwareAcceleration ? "through" : "without");
    g_pageUri = WritePage();
    if (g_pageUri.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Frame().reset();
    std::error_code ignored;
    gchar* path = g_filename_from_uri(g_pageUri.c_str(), nullptr, nullptr);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
    g_free(path);
    return 0;
}
