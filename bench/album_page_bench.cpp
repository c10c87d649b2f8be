// The album page with an album of 5,000 photos of a folder account: the time
// from opening the page to the first tile with a picture and to the last,
// the web process's memory with every tile shown, and the longest time the
// UI thread went without turning its main loop meanwhile. The anchor, in
// the same run: the same 5,000 tiles (the same thumbnail files, the same
// tile size) as one static HTML page loaded in a bare WebKitWebView, until
// its load has finished (every picture loaded). Thumbnails are made once
// before the runs; each run opens a new page, as opening the album does.

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXPhotosFolder.h"
#include "app/pages/QXPhotoAlbumView.h"
#include "app/pages/testing/QXBaseView.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "bench/BenchInterleaved.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXApplicationService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXIdleApplicationClient.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/QXThemeService.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/QXWinMFCBrowserView.h"
#include "platform/ChildProcesses.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <opencv2/imgcodecs.hpp>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// GLIMMERBOX_BENCH_PHOTOS changes the count (a quick look at the set-up).
const int kPhotos =
    std::getenv("GLIMMERBOX_BENCH_PHOTOS") ? std::atoi(std::getenv("GLIMMERBOX_BENCH_PHOTOS")) : 5000;
constexpr int kTileSize = 120;

// The longest time between two turns of the main loop while it is watched:
// a 1 ms timer notes the gaps between its calls.
class LoopWatch {
public:
    LoopWatch() {
        m_last = Clock::now();
        m_source = g_timeout_add(1, &LoopWatch::Tick, this);
    }
    ~LoopWatch() { g_source_remove(m_source); }
    double LongestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }

private:
    static gboolean Tick(gpointer data) {
        auto* self = static_cast<LoopWatch*>(data);
        auto now = Clock::now();
        self->m_longest = std::max(self->m_longest, now - self->m_last);
        self->m_last = now;
        return G_SOURCE_CONTINUE;
    }
    guint m_source = 0;
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

// Proportional set size of WebKit's content processes, in MB.
double WebProcessPssMb() {
    long kb = 0;
    for (pid_t child : platform::ChildProcesses(platform::kWebProcessName)) {
        std::ifstream in("/proc/" + std::to_string(child) + "/smaps_rollup");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Pss:", 0) == 0)
                kb += std::atol(line.c_str() + 4);
    }
    return kb / 1024.0;
}

void Spin(const std::function<bool()>& done) {
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

// Turns the main loop and asks `done` every 25 ms (the loop watch's timer
// wakes it): asking runs a script in the page, and the page's own work must
// not starve behind the asking.
void SpinPolling(const std::function<bool()>& done) {
    auto next = Clock::now();
    for (;;) {
        if (Clock::now() >= next) {
            if (done())
                return;
            next = Clock::now() + std::chrono::milliseconds(25);
        }
        g_main_context_iteration(nullptr, TRUE);
    }
}

template <class Make> class Builder final : public IQXViewBuilder {
public:
    Builder(std::wstring name, Make make) : m_name(std::move(name)), m_make(std::move(make)) {}
    QXResult GetName(std::wstring& name) override { return name = m_name, QXResult::Ok; }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
        return m_make(parameters, view);
    }

private:
    std::wstring m_name;
    Make m_make;
};
template <class Make> std::shared_ptr<IQXViewBuilder> MakeBuilder(std::wstring name, Make make) {
    return std::make_shared<Builder<Make>>(std::move(name), std::move(make));
}

class PhotosDirectory final : public IQXDirectory {
public:
    explicit PhotosDirectory(std::string root) : m_root(std::move(root)) {}
    QXResult GetCount(int& count) override { return count = 1, QXResult::Ok; }
    QXResult GetEntry(int, std::wstring& name, LQXPath& path) override {
        name = kQXDirPhotos;
        path = LQXPath(ToWide(m_root + "/photos"));
        return QXResult::Ok;
    }

private:
    std::string m_root;
};

// The program's services over the source tree's resources and a fresh user
// folder holding a folder account of 5,000 generated photos.
struct World {
    fs::path folder;
    std::shared_ptr<platform::MainFrameWindow> frame;
    std::shared_ptr<QXViewService> views;
    std::shared_ptr<QXPhotoService> photos;
    std::wstring account;
    std::vector<std::string> thumbnailUrls;

    World() {
        std::string pattern = (fs::temp_directory_path() / "glimmerbox-album-bench-XXXXXX").string();
        BenchRequire(mkdtemp(pattern.data()) ? QXResult::Ok : QXResult::Failed, "temporary folder");
        folder = pattern;
        const fs::path root = folder / "Pictures" / "Big";
        fs::create_directories(root);
        for (int i = 0; i < kPhotos; ++i) {
            cv::Mat picture(72, 96, CV_8UC3,
                            cv::Scalar(i % 200 + 30, (i * 7) % 200 + 30, (i * 13) % 200 + 30));
            cv::imwrite((root / ("p" + std::to_string(100000 + i) + ".jpg")).string(), picture);
        }
        frame = std::make_shared<platform::MainFrameWindow>("Glimmerbox", 1280, 800);
        frame->Show();
        std::weak_ptr<platform::MainFrameWindow> weakFrame = frame;
        SetPlatformBrowserViewMaker([weakFrame](std::shared_ptr<IQXView>& view) {
            auto made = std::make_shared<QXWinMFCBrowserView>(weakFrame);
            made->SetScriptTimeout(std::chrono::seconds(120));
            view = made;
            return QXResult::Ok;
        });
        SetUiThreadToCurrent();
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_BENCH_SOURCE_DIR) + "/resources", (folder / "user").string());
        views = std::make_shared<QXViewService>([](std::uint32_t) { return true; });
        photos = std::make_shared<QXPhotoService>();
        BenchRequire(manager.RegisterService<IQXDirectoryService>(directories), "directories");
        BenchRequire(manager.RegisterService<IQXApplicationService>(std::make_shared<BenchApplication>()),
                     "application");
        BenchRequire(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), "events");
        BenchRequire(
            manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()),
            "preferences");
        BenchRequire(manager.RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>()),
                     "locale");
        QXThemeSystem system{[] { return 96.0f; }, [] { return false; }};
        BenchRequire(manager.RegisterService<IQXThemeService>(std::make_shared<QXThemeService>(system)),
                     "theme");
        BenchRequire(manager.RegisterService<IQXMessageCallbackService>(
                         std::make_shared<QXWinMFCMessageCallbackService>()),
                     "message callbacks");
        BenchRequire(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                     "actions");
        BenchRequire(manager.RegisterService<IQXViewService>(views), "views");
        BenchRequire(manager.RegisterService<IQXThreadService>(std::make_shared<QXThreadService>()),
                     "threads");
        BenchRequire(manager.RegisterService<IQXPhotoService>(photos), "photos");
        BenchRequire(manager.InitializeAll(), "starting the services");
        BenchRequire(directories->AddDirectory(std::make_shared<PhotosDirectory>((folder / "user").string())),
                     "photo cache folder");
        BenchRequire(photos->OnApplicationStarted(), "photo sites");
        BenchRequire(views->RegisterViewBuilder(std::make_shared<QXBaseViewBuilder>()), "base builder");
        BenchRequire(views->RegisterViewBuilder(MakeBuilder(L"PhotoAlbum", &MakePhotoAlbumView)),
                     "album builder");
        BenchRequire(views->ShowView(L"Base", L""), "base view");

        QXPhotoSiteFolder::SetChooser([root](const LQXPath&, LQXPath& chosen) {
            chosen = LQXPath(root.parent_path().wstring()); // the account's folder; the album is "Big"
            return true;
        });
        std::shared_ptr<IQXPhotoSite> site;
        BenchRequire(photos->FindSite(L"Folder", site), "folder site");
        BenchRequire(site->StartAddAccount(nullptr), "folder account");
        QXPhotoSiteFolder::SetChooser({});
        std::shared_ptr<IQXPhotoAccount> made;
        BenchRequire(photos->GetAccount(0, made), "the account");
        BenchRequire(made->GetUniqueName(account), "the account's name");
    }
    ~World() {
        (void)GetServiceManager().TerminateAll(); // nothing to report at the end
        SetPlatformBrowserViewMaker({});
        frame.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    struct BenchApplication final : public QXApplicationService {
        BenchApplication()
            : QXApplicationService(nullptr, nullptr, std::make_shared<QXIdleApplicationClient>()) {}
        QXResult GetApplicationName(std::wstring& name) override {
            return name = L"Glimmerbox", QXResult::Ok;
        }
        QXResult GetApplicationDisplayName(std::wstring& name) override { return GetApplicationName(name); }
        QXResult GetVendorName(std::wstring& name) override { return name = L"Vantile", QXResult::Ok; }
        QXResult GetVersionString(std::wstring& version) override { return version = L"1", QXResult::Ok; }
    };

    // Opens the album in a new page (replacing the one before).
    std::shared_ptr<QXPhotoAlbumView> Open() {
        const std::wstring arguments = JoinActionFields({L"Folder", account, L"/Big"});
        std::shared_ptr<IQXView> active;
        (void)views->GetActiveView(active); // the base view at first
        bool isBase = std::dynamic_pointer_cast<QXBaseView>(active) != nullptr;
        BenchRequire(isBase ? views->ShowView(L"PhotoAlbum", arguments)
                            : views->ReplaceActiveView(L"PhotoAlbum", arguments),
                     "opening the album");
        BenchRequire(views->GetActiveView(active), "the album page");
        return std::dynamic_pointer_cast<QXPhotoAlbumView>(active);
    }

    // The number of tiles showing a picture, -1 before the page can say.
    static int ShownTiles(QXPhotoAlbumView& page) {
        std::wstring text;
        if (page.CallJavaScriptFunctionWithCallback(
                L"__qxShownTiles", [&](const std::wstring& t) { text = t; }) != QXResult::Ok ||
            text.empty()) {
            (void)page.ExecuteJavaScript(L"window.__qxShownTiles = function () { return String("
                                         L"document.querySelectorAll('img.shown').length); };");
            return -1;
        }
        return std::stoi(text);
    }

    // The thumbnail files, as the page shows them, for the static anchor page.
    void ReadThumbnailUrls() {
        std::shared_ptr<IQXPhotoAccount> made;
        std::shared_ptr<IQXPhotoAlbumLoader> loader;
        BenchRequire(photos->GetAccount(0, made), "the account");
        BenchRequire(made->GetAlbumLoader(L"/Big", loader), "the loader");
        int count = 0;
        (void)loader->GetItemCount(count); // always Ok
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<IQXPhotoItem> item;
            LQXPath path;
            std::wstring url;
            if (loader->GetItem(static_cast<unsigned>(i), item) == QXResult::Ok &&
                item->GetThumbnailPath(path) == QXResult::Ok && path.GetBrowserURL(url))
                thumbnailUrls.push_back(ToUTF8(url));
        }
    }

    std::string WriteStaticPage() const {
        std::string tiles;
        for (const std::string& url : thumbnailUrls)
            tiles += "<a class=\"t\"><div class=\"f\"><img src=\"" + url +
                     "\" style=\"width:133%; height:100%; left:-16%; top:0%;\"></div></a>";
        const fs::path page = folder / "static.html";
        std::ofstream(page) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                               "body{margin:0;background:#111417;padding:24px}"
                               ".g{display:grid;grid-template-columns:repeat(auto-fill,"
                            << kTileSize << "px);gap:6px}"
                            << ".f{position:relative;width:" << kTileSize << "px;height:" << kTileSize
                            << "px;overflow:hidden;border-radius:4px}"
                               ".f img{position:absolute}</style></head><body><div class=\"g\">"
                            << tiles << "</div></body></html>";
        gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
        std::string out = uri;
        g_free(uri);
        return out;
    }
};

World* g_world = nullptr;

void AlbumPageOurs(benchmark::State& state) {
    for (auto _ : state) {
        LoopWatch watch;
        auto start = Clock::now();
        auto page = g_world->Open();
        if (!page) {
            state.SkipWithError("no album page");
            return;
        }
        int shown = -1;
        Clock::time_point first{};
        SpinPolling([&] {
            shown = World::ShownTiles(*page);
            if (shown > 0 && first == Clock::time_point{})
                first = Clock::now();
            return shown >= kPhotos;
        });
        auto last = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
        state.counters["first_tile_ms"] = std::chrono::duration<double, std::milli>(first - start).count();
        state.counters["last_tile_ms"] = std::chrono::duration<double, std::milli>(last - start).count();
        state.counters["longest_ui_block_ms"] = watch.LongestMs();
        state.counters["web_process_pss_mb"] = WebProcessPssMb();
    }
}

void AlbumPageStaticAnchor(benchmark::State& state) {
    static const std::string uri = g_world->WriteStaticPage();
    for (auto _ : state) {
        LoopWatch watch;
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
        GtkWidget* view = webkit_web_view_new();
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show_all(window);
        bool done = false;
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 *static_cast<bool*>(flag) = true;
                         }),
                         &done);
        auto start = Clock::now();
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
        Spin([&] { return done; });
        auto last = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
        state.counters["last_tile_ms"] = std::chrono::duration<double, std::milli>(last - start).count();
        state.counters["longest_ui_block_ms"] = watch.LongestMs();
        state.counters["web_process_pss_mb"] = WebProcessPssMb();
        gtk_widget_destroy(window);
    }
}

} // namespace

BENCHMARK(AlbumPageOurs)
    ->Name("AlbumOfPhotos/open_to_all_tiles/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AlbumPageStaticAnchor)
    ->Name("AlbumOfPhotos/open_to_all_tiles/static_page_bare_view")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // As root WebKit cannot build its sandbox in a container.
    if (geteuid() == 0)
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("TZ", "UTC0", 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "album_page_bench: no display; run it under xvfb-run\n");
        return 1;
    }
    platform::SetUiThreadToCurrent();
    World world;
    g_world = &world;
    // A first opening makes the thumbnails; the runs measure a warm cache.
    {
        LoopWatch wakes;
        auto start = Clock::now();
        auto page = world.Open();
        SpinPolling([&] { return World::ShownTiles(*page) >= kPhotos; });
        std::fprintf(stderr, "album_page_bench: first opening with the thumbnails made: %.1f s\n",
                     std::chrono::duration<double>(Clock::now() - start).count());
    }
    world.ReadThumbnailUrls();
    std::fprintf(stderr, "album_page_bench: %zu thumbnails; the machine is shared with other builds\n",
                 world.thumbnailUrls.size());
    RunInterleavedBenchmarks(argc, argv);
    g_world = nullptr;
    return 0;
}
