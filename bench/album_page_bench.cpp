// The album page with an album of 5,000 photos of a folder account: the time
// from opening the page to the first tile with a picture and to the last,
// the latency of wheel steps while it fills, the web process's memory with
// every tile shown, and the longest time the UI thread went without turning
// its main loop meanwhile. Anchors, in the same run, in a bare WebKitWebView
// with the same thumbnail files and tile size:
//  - the pacing alone: a plain page that appends the empty tiles a hundred
//    every 25 ms and then the pictures ten every 150 ms, as the album page's
//    own pacing allows at best (its figure is that pacing's floor as a page
//    reaches it; the arithmetic floor is noted beside ours), wheel steps
//    measured the same way;
//  - the same tiles as one static HTML page, until its load has finished
//    (every picture loaded): the memory anchor.
// A wheel step goes to the view once the one before has scrolled the page,
// at most every 250 ms; its latency runs from sending it to the start of
// the page's next frame after the scroll (the page's clock and ours are the
// wall clock). Thumbnails are made once before the runs; each run opens a
// new page, as opening the album does.

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/QXLocalPaths.h"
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
// GLIMMERBOX_BENCH_KEEP names a folder that keeps the photos, the account
// and its thumbnails between runs (the thumbnails of 20,000 take minutes to
// make): a later run with the same count cuts the first opening that makes
// them short. Without it every run starts from a fresh folder.
const char* const kKeptFolder = std::getenv("GLIMMERBOX_BENCH_KEEP");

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

// The script both pages get: the number of shown pictures and of frames
// after a scroll, and the times of those frames.
constexpr const char* kProbeScript =
    "(function () {"
    "  if (window.__qxProbe) return;"
    "  var frames = [], waiting = false;"
    "  document.addEventListener('scroll', function () {"
    "    if (waiting) return;"
    "    waiting = true;"
    "    requestAnimationFrame(function () {"
    "      waiting = false;"
    "      frames.push(performance.timeOrigin + performance.now());"
    "    });"
    "  }, { capture: true, passive: true });"
    "  window.__qxProbe = function () {"
    "    return document.querySelectorAll('img.shown').length + ',' + frames.length;"
    "  };"
    "  window.__qxScrollFrames = function () { return frames.join(','); };"
    "})();";

double WallMs() {
    return static_cast<double>(g_get_real_time()) / 1000.0;
}

// The web view inside `widget` (itself or a descendant), or null.
GtkWidget* FindWebView(GtkWidget* widget) {
    if (!widget)
        return nullptr;
    if (WEBKIT_IS_WEB_VIEW(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next)
        found = FindWebView(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

// One wheel step down over the middle of the view, as the window system
// would hand it to the view.
void SendWheelStep(GtkWidget* view) {
    GdkWindow* window = gtk_widget_get_window(view);
    if (!window)
        return;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.send_event = TRUE;
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.direction = GDK_SCROLL_DOWN;
    GtkAllocation box;
    gtk_widget_get_allocation(view, &box);
    event->scroll.x = box.width / 2.0;
    event->scroll.y = box.height / 2.0;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_widget_event(view, event);
    gdk_event_free(event);
}

// The wheel steps of one run and the page's frames after them.
class WheelSteps {
public:
    // Sends the next step when the one before has been answered (`frames`,
    // the page's count of frames after a scroll) and 250 ms have passed.
    void Tick(GtkWidget* view, int frames) {
        if (!view || frames < 0)
            return;
        const double now = WallMs();
        const bool answered = frames >= static_cast<int>(m_sent.size());
        const bool late = !m_sent.empty() && now - m_sent.back() > 5000; // a step that scrolled nothing
        if ((answered || late) && (m_sent.empty() || now - m_sent.back() >= 250)) {
            if (late && !answered)
                m_sent.pop_back();
            m_sent.push_back(now);
            SendWheelStep(view);
        }
    }
    // The latency of each step: from its sending to the first frame after it.
    void Note(benchmark::State& state, const std::wstring& frameText) {
        std::vector<double> frames;
        std::string text(frameText.begin(), frameText.end()); // digits, points and commas
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find(',', at);
            if (end == std::string::npos)
                end = text.size();
            frames.push_back(std::atof(text.substr(at, end - at).c_str()));
            at = end + 1;
        }
        std::vector<double> latencies;
        for (std::size_t i = 0; i < m_sent.size(); ++i) {
            auto first = std::lower_bound(frames.begin(), frames.end(), m_sent[i]);
            const double until = i + 1 < m_sent.size() ? m_sent[i + 1] : 1e300;
            if (first != frames.end() && *first < until)
                latencies.push_back(*first - m_sent[i]);
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["wheel_steps"] = static_cast<double>(latencies.size());
        if (latencies.empty())
            return;
        state.counters["wheel_median_ms"] = latencies[latencies.size() / 2];
        state.counters["wheel_p90_ms"] = latencies[latencies.size() * 9 / 10];
        state.counters["wheel_max_ms"] = latencies.back();
    }

private:
    std::vector<double> m_sent;
};

// "shown,frames" from the probe; -1 each before the page can say.
void ReadProbe(const std::wstring& text, int& shown, int& frames) {
    shown = frames = -1;
    const std::size_t comma = text.find(L',');
    if (text.empty() || comma == std::wstring::npos)
        return;
    shown = std::stoi(text.substr(0, comma));
    frames = std::stoi(text.substr(comma + 1));
}

// The pacing's own floor: the empty tiles a hundred per script 25 ms apart,
// then the pictures ten per script, each 150 ms after the one before.
double PacingFloorMs(int photos) {
    const int batches = (photos + 99) / 100;
    const int scripts = (photos + 9) / 10;
    return batches * 25.0 + scripts * 150.0;
}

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

// Turns the main loop and asks `done` every 50 ms (the loop watch's timer
// wakes it): asking runs a script in the page, and the page's own work must
// not starve behind the asking.
void SpinPolling(const std::function<bool()>& done) {
    auto next = Clock::now();
    for (;;) {
        if (Clock::now() >= next) {
            if (done())
                return;
            next = Clock::now() + std::chrono::milliseconds(50);
        }
        g_main_context_iteration(nullptr, TRUE);
    }
}

// The page's answer to a function call without arguments, empty when none.
std::string CallBare(GtkWidget* view, const char* call) {
    struct Answer {
        bool done = false;
        std::string text;
    } answer;
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), call, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Answer*>(data);
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value && jsc_value_is_string(value)) {
                char* text = jsc_value_to_string(value);
                out->text = text;
                g_free(text);
            }
            if (value)
                g_object_unref(value);
            out->done = true;
        },
        &answer);
    while (!answer.done)
        g_main_context_iteration(nullptr, TRUE);
    return answer.text;
}

// The probe's answer from the page in `view`, asked the way a page's own
// timers would not notice: the call waits in the main loop without holding
// the program's queued work (the page's own script calls hold it), so the
// asking disturbs ours no more than the anchors.
void ProbeView(GtkWidget* view, int& shown, int& frames) {
    const std::string text = CallBare(view, "window.__qxProbe ? __qxProbe() : ''");
    if (text.empty())
        (void)CallBare(view, kProbeScript);
    ReadProbe(std::wstring(text.begin(), text.end()), shown, frames);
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
        if (kKeptFolder) {
            folder = fs::path(kKeptFolder) / ("album-of-" + std::to_string(kPhotos)); // one per count
        } else {
            std::string pattern = (fs::temp_directory_path() / "glimmerbox-album-bench-XXXXXX").string();
            BenchRequire(mkdtemp(pattern.data()) ? QXResult::Ok : QXResult::Failed, "temporary folder");
            folder = pattern;
        }
        const fs::path root = folder / "Pictures" / "Big";
        fs::create_directories(root);
        for (int i = 0; i < kPhotos; ++i) {
            const fs::path file = root / ("p" + std::to_string(100000 + i) + ".jpg");
            if (kKeptFolder && fs::exists(file))
                continue;
            cv::Mat picture(72, 96, CV_8UC3,
                            cv::Scalar(i % 200 + 30, (i * 7) % 200 + 30, (i * 13) % 200 + 30));
            cv::imwrite(file.string(), picture);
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
        std::shared_ptr<IQXPhotoAccount> made;
        if (photos->GetAccount(0, made) != QXResult::Ok || !made) { // a kept folder has it already
            std::shared_ptr<IQXPhotoSite> site;
            BenchRequire(photos->FindSite(L"Folder", site), "folder site");
            BenchRequire(site->StartAddAccount(nullptr), "folder account");
            BenchRequire(photos->GetAccount(0, made), "the account");
        }
        QXPhotoSiteFolder::SetChooser({});
        BenchRequire(made->GetUniqueName(account), "the account's name");
    }
    ~World() {
        (void)GetServiceManager().TerminateAll(); // nothing to report at the end
        SetPlatformBrowserViewMaker({});
        frame.reset();
        std::error_code ignored;
        if (!kKeptFolder)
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

    // The pacing anchor's page: the tiles of the static page made by its
    // own timers at the album page's best pace.
    std::string WriteAppendingPage() const {
        std::string list;
        for (const std::string& url : thumbnailUrls)
            list += (list.empty() ? "\"" : ",\"") + url + "\"";
        const fs::path page = folder / "appending.html";
        std::ofstream(page)
            << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
               "body{margin:0;background:#111417;padding:24px}"
               ".g{display:grid;grid-template-columns:repeat(auto-fill,"
            << kTileSize << "px);gap:6px}"
            << ".f{position:relative;width:" << kTileSize << "px;height:" << kTileSize
            << "px;overflow:hidden;border-radius:4px;background:#222}"
               ".f img{position:absolute}</style></head><body><div class=\"g\" id=\"g\"></div><script>"
               "var urls=["
            << list
            << "];var grid=document.getElementById('g');var i=0;"
               "function empties(){var f=document.createDocumentFragment();"
               "for(var k=0;k<100&&i<urls.length;k++,i++){var a=document.createElement('a');a.className='t';"
               "a.id='t'+i;var "
               "d=document.createElement('div');d.className='f';a.appendChild(d);f.appendChild(a);}"
               "grid.appendChild(f);if(i<urls.length){setTimeout(empties,25);}else{i=0;setTimeout(pictures,"
               "25);}}"
               "function shown(){this.className='shown';}"
               "function pictures(){for(var k=0;k<10&&i<urls.length;k++,i++){var "
               "img=document.createElement('img');"
               "img.style.cssText='width:133%; height:100%; left:-16%; "
               "top:0%;';img.onload=shown;img.src=urls[i];"
               "document.getElementById('t'+i).firstChild.appendChild(img);}"
               "if(i<urls.length){setTimeout(pictures,150);}}"
               "empties();</script></body></html>";
        gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
        std::string out = uri;
        g_free(uri);
        return out;
    }

    // The thumbnails a kept folder has from an earlier run, in the order of
    // their names; true when there is one for every photo.
    bool ReadKeptThumbnailUrls() {
        const fs::path cache = folder / "user" / "photos";
        std::vector<fs::path> files;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(cache, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (it->is_directory() && it->path().filename() == ToUTF8(kQXLocalPreviewFolder))
                it.disable_recursion_pending();
            else if (it->is_regular_file() && it->path().extension() == ".jpg")
                files.push_back(it->path());
        }
        if (error || files.size() != static_cast<std::size_t>(kPhotos))
            return false;
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
            thumbnailUrls.push_back(uri);
            g_free(uri);
        }
        return true;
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
        GtkWidget* view = FindWebView(g_world->frame->ActivePage());
        WheelSteps wheel;
        int shown = -1, frames = -1;
        Clock::time_point first{};
        SpinPolling([&] {
            ProbeView(view, shown, frames);
            if (shown > 0 && first == Clock::time_point{})
                first = Clock::now();
            wheel.Tick(view, frames);
            return shown >= kPhotos;
        });
        auto last = Clock::now();
        std::wstring frameText;
        const std::string frameAnswer = CallBare(view, "__qxScrollFrames()");
        frameText.assign(frameAnswer.begin(), frameAnswer.end());
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
        state.counters["first_tile_ms"] = std::chrono::duration<double, std::milli>(first - start).count();
        state.counters["last_tile_ms"] = std::chrono::duration<double, std::milli>(last - start).count();
        state.counters["pacing_floor_ms"] = PacingFloorMs(kPhotos);
        state.counters["longest_ui_block_ms"] = watch.LongestMs();
        state.counters["web_process_pss_mb"] = WebProcessPssMb();
        wheel.Note(state, frameText);
    }
}

// A bare view in a window of the album page's size, loading `uri`.
struct BareWindow {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = webkit_web_view_new();
    bool loaded = false;
    explicit BareWindow(const std::string& uri) {
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        gtk_container_add(GTK_CONTAINER(window), view);
        gtk_widget_show_all(window);
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 *static_cast<bool*>(flag) = true;
                         }),
                         &loaded);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    }
    ~BareWindow() { gtk_widget_destroy(window); }
};

void AlbumPageAppendingAnchor(benchmark::State& state) {
    static const std::string uri = g_world->WriteAppendingPage();
    for (auto _ : state) {
        LoopWatch watch;
        auto start = Clock::now();
        BareWindow bare(uri);
        WheelSteps wheel;
        int shown = -1, frames = -1;
        Clock::time_point first{};
        SpinPolling([&] {
            if (!bare.loaded)
                return false;
            ProbeView(bare.view, shown, frames);
            if (shown > 0 && first == Clock::time_point{})
                first = Clock::now();
            wheel.Tick(bare.view, frames);
            return shown >= kPhotos;
        });
        auto last = Clock::now();
        const std::string frameText = CallBare(bare.view, "__qxScrollFrames()");
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
        state.counters["first_tile_ms"] = std::chrono::duration<double, std::milli>(first - start).count();
        state.counters["last_tile_ms"] = std::chrono::duration<double, std::milli>(last - start).count();
        state.counters["longest_ui_block_ms"] = watch.LongestMs();
        state.counters["web_process_pss_mb"] = WebProcessPssMb();
        wheel.Note(state, std::wstring(frameText.begin(), frameText.end()));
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
BENCHMARK(AlbumPageAppendingAnchor)
    ->Name("AlbumOfPhotos/open_to_all_tiles/appending_page_at_the_pacing_bare_view")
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
    // With the thumbnails kept it only lasts until its first picture: the
    // album is listed and the web process started, as for the runs after a
    // whole first opening.
    const bool kept = kKeptFolder && world.ReadKeptThumbnailUrls();
    {
        LoopWatch wakes;
        auto start = Clock::now();
        auto page = world.Open();
        GtkWidget* view = FindWebView(world.frame->ActivePage());
        SpinPolling([&] {
            int shown = -1, frames = -1;
            ProbeView(view, shown, frames);
            return kept ? shown > 0 : shown >= kPhotos;
        });
        std::fprintf(stderr, "album_page_bench: first opening%s: %.1f s\n",
                     kept ? " until its first picture, the thumbnails kept" : " with the thumbnails made",
                     std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (!kept)
        world.ReadThumbnailUrls();
    std::fprintf(stderr, "album_page_bench: %zu thumbnails; the machine is shared with other builds\n",
                 world.thumbnailUrls.size());
    RunInterleavedBenchmarks(argc, argv);
    g_world = nullptr;
    return 0;
}
