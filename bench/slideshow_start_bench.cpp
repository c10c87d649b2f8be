// The slideshow on a folder album of 1,000 generated 12-megapixel photos
// (4000 x 3000 JPEGs made in a temporary folder on the first run), in the
// real canvas window at 1920 x 1080:
//  - from the action "StartPhotoSlideshow(Folder|me|album)", run through the
//    action service over a page that shows photo 500 (as the photo slider
//    does), to the slideshow's first frame drawn in the window; the action
//    opens the slideshow through the application's own view builder. "cold"
//    with an empty photo cache (the thumbnails are made while it starts),
//    "warm" with the thumbnails of the run before;
//  - from each slide change to the next slide's pictures being prepared,
//    over three changes per run (median and slowest of the run);
// beside the anchor: reading one of the photos and fitting it to the canvas
// with the image library alone, the least work that puts a photo on screen.
// Every benchmark runs five times in random order, so ours and the anchor
// share the machine's load.

#include "app/accounts/QXPhotoSites.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotosFolder.h"
#include "app/pages/QXPhotoShowActions.h"
#include "app/pages/QXViewBuilders.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "app/slideshow/QXPhotoSlideshowView.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/testing/FakeAlbumLoader.h"
#include "app/slideshow/testing/ViewStackFakes.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "bench/BenchInterleaved.h"
#include "bench/BenchRequire.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXDirectoryService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"
#include "platform/MainFrameWindow.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 1000;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;
constexpr int kSlideChanges = 3;
constexpr std::uint32_t kStartPhoto = 500;
constexpr const wchar_t* kStartAction = L"StartPhotoSlideshow(Folder|me|album)";

fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("glimmerbox-slideshow-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

fs::path AlbumFolder() {
    return WorkFolder() / "root" / "album";
}

// A smooth picture whose colours differ per photo: camera-sized, but quick
// to make and small on disk.
cv::Mat GeneratedPhoto(int seed) {
    cv::Mat row(1, kWidth, CV_8UC3);
    for (int x = 0; x < kWidth; ++x)
        row.at<cv::Vec3b>(0, x) =
            cv::Vec3b(static_cast<uchar>((x / 16 + seed * 7) % 256), static_cast<uchar>((seed * 31) % 256),
                      static_cast<uchar>(x / 20));
    cv::Mat picture;
    cv::repeat(row, kHeight, 1, picture);
    cv::circle(picture, cv::Point(kWidth / 2, kHeight / 2), 600 + seed % 400, cv::Scalar(250, 240, 20), -1);
    return picture;
}

void MakePhotos() {
    fs::create_directories(AlbumFolder());
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < kPhotos; i = next++) {
                const fs::path file = AlbumFolder() / ("DSC_" + std::to_string(10000 + i) + ".jpg");
                if (!fs::exists(file))
                    (void)cv::imwrite(file.string(), GeneratedPhoto(i), {cv::IMWRITE_JPEG_QUALITY, 85});
            }
        });
    for (auto& thread : pool)
        thread.join();
}

class BenchDirectories final : public QXDirectoryService {
public:
    QXResult GetResourceDirectory(LQXPath& path) override {
        path = LQXPath(ToWide(std::string(GLIMMERBOX_BENCH_SOURCE_DIR) + "/resources"));
        return QXResult::Ok;
    }
    QXResult GetUserDirectory(LQXPath& path) override {
        path = LQXPath(ToWide((WorkFolder() / "user").string()));
        return QXResult::Ok;
    }
};

class PhotosDirectory final : public IQXDirectory {
public:
    QXResult GetCount(int& count) override {
        count = 1;
        return QXResult::Ok;
    }
    QXResult GetEntry(int, std::wstring& name, LQXPath& path) override {
        name = kQXDirPhotos;
        path = LQXPath(ToWide((WorkFolder() / "photos").string()));
        return QXResult::Ok;
    }
};

// The page the slideshow is started from: it shows one photo of the album,
// as the photo slider does.
class ShowingPage final : public slideshowtest::PlainView, public IQXShowingPhotoItem {
public:
    QXResult HasShowingPhotoItem(bool& has) override {
        has = true;
        return QXResult::Ok;
    }
    QXResult GetShowingPhotoItemIndex(std::uint32_t& index) override {
        index = kStartPhoto;
        return QXResult::Ok;
    }
};

// The program's services for a folder account "Folder" / "me" over the
// generated album, a main frame with canvas windows, the action service
// with the start action and ShowView, and the view service with the
// application's slideshow builder. The UI thread is the benchmark's thread.
struct World {
    std::shared_ptr<platform::MainFrameWindow> frame;
    std::shared_ptr<QXOneAccountPhotoService> photos;
    std::shared_ptr<QXViewService> views;
    std::shared_ptr<QXPhotoSlideshowView> view;
    std::shared_ptr<QXActionService> actions;

    World() {
        SetUiThreadToCurrent();
        MakePhotos();
        frame = std::make_shared<platform::MainFrameWindow>("bench", kCanvasWidth, kCanvasHeight);
        frame->Show();
        InstallWinMFCCanvasView(frame);
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<BenchDirectories>();
        auto preferences = std::make_shared<QXXMLPreferenceService>();
        auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
        photos = slideshowtest::MakeOneAccountPhotoService(nullptr);
        views = std::make_shared<QXViewService>([](std::uint32_t) { return true; });
        actions = std::make_shared<QXActionService>();
        BenchRequire(manager.RegisterService<IQXDirectoryService>(directories), "directories");
        BenchRequire(manager.RegisterService<IQXApplicationService>(
                         std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                     "application");
        BenchRequire(manager.RegisterService<IQXPreferenceService>(preferences), "preferences");
        BenchRequire(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), "events");
        BenchRequire(manager.RegisterService<IQXMessageCallbackService>(messages), "message callbacks");
        BenchRequire(manager.RegisterService<IQXThreadService>(std::make_shared<QXThreadService>()),
                     "threads");
        BenchRequire(manager.RegisterService<IQXPhotoService>(photos), "photos");
        BenchRequire(manager.RegisterService<IQXViewService>(views), "views");
        BenchRequire(manager.RegisterService<IQXActionService>(actions), "actions");
        BenchRequire(manager.RegisterService<IQXPhotoSlideshowTransitionService>(
                         std::make_shared<QXPhotoSlideshowTransitionService>()),
                     "transitions");
        BenchRequire(manager.RegisterService<IQXPhotoSlideshowFilterService>(
                         std::make_shared<QXPhotoSlideshowFilterService>()),
                     "filters");
        BenchRequire(manager.InitializeAll(), "start");
        BenchRequire(directories->AddDirectory(std::make_shared<PhotosDirectory>()), "photos folder");
        // The shipped Dissolve and Normal filter; one second per slide, so a
        // run sees its slide changes quickly.
        BenchRequire(preferences->SetInteger(L"glimmerBox.qxPhotoSlideshow.interval", 1), "interval");
        auto& account = *photos->account;
        account.SetPhotoSite(std::make_shared<QXPhotoSiteFolder>());
        BenchRequire(account.SetData(L"RootFolder", ToWide((WorkFolder() / "root").string())), "root folder");
        BenchRequire(actions->RegisterAction(std::make_shared<QXActionShowView>()), "ShowView");
        BenchRequire(actions->RegisterAction(std::make_shared<QXActionStartPhotoSlideshow>()),
                     "start action");
        BenchRequire(views->RegisterViewBuilder(std::make_shared<slideshowtest::ViewBuilderOf>(
                         L"Root", [] { return std::make_shared<ShowingPage>(); })),
                     "root builder");
        BenchRequire(views->RegisterViewBuilder(std::make_shared<QXViewBuilderPhotoSlideshow>()),
                     "slideshow builder");
        BenchRequire(views->ShowView(L"Root", L""), "root view");
    }
    ~World() {
        SetPlatformCanvasViewMaker({});
        (void)GetServiceManager().TerminateAll(); // always Ok
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        frame.reset();
        std::error_code ignored;
        fs::remove_all(WorkFolder(), ignored);
    }

    // A new loader for the album: it lists the folder again.
    void FreshLoader() {
        auto account = photos->account;
        account->SetAlbumLoader(L"album", std::make_shared<QXPhotoAlbumLoader>(account, L"album", nullptr));
    }

    // Runs the main loop until `done` holds; false after two minutes.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto limit = Clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (Clock::now() > limit)
                return false;
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(200);
        }
        return true;
    }

    void Close() {
        (void)views->ReturnRootView(); // always Ok
        auto closing = view;
        view.reset();
        (void)PumpUntil([&] { return closing.use_count() == 1; }); // the frame thread has let go
    }
};

World& TheWorld() {
    static World world;
    return world;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1,
                            static_cast<std::size_t>(p * double(samples.size() - 1) + 0.5))];
}

// Whether the photo cache holds the thumbnails a start needs (a cold run
// removes them; any run that reaches its first frame leaves them behind).
bool g_cacheFilled = false;

// Runs the start action; true once the slideshow it opened has drawn its
// first frame.
bool StartUntilFirstFrame(World& world) {
    if (ExecuteAction(kStartAction) != QXResult::Ok)
        return false;
    std::shared_ptr<IQXView> active;
    if (world.views->GetActiveView(active) != QXResult::Ok)
        return false;
    world.view = std::dynamic_pointer_cast<QXPhotoSlideshowView>(active);
    return world.view && World::PumpUntil([&] { return world.view->Loop().GetFramesDrawn() > 0; });
}

void StartToFirstFrame(benchmark::State& state, bool cold) {
    World& world = TheWorld();
    std::vector<double> nextReadyMs;
    for (auto _ : state) {
        if (cold) {
            std::error_code ignored;
            fs::remove_all(WorkFolder() / "photos", ignored);
            g_cacheFilled = false;
        } else if (!g_cacheFilled) {
            world.FreshLoader();
            const bool warmed = StartUntilFirstFrame(world); // untimed: fills the cache
            world.Close();
            if (!warmed) {
                state.SkipWithError("no first frame");
                return;
            }
        }
        world.FreshLoader();
        const auto start = Clock::now();
        if (!StartUntilFirstFrame(world)) {
            state.SkipWithError("no first frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        g_cacheFilled = true;
        // Slide changes: from the index moving on to both images prepared.
        for (int change = 0; change < kSlideChanges; ++change) {
            const std::int32_t index = world.view->Loop().GetIndex();
            if (!World::PumpUntil([&] { return world.view->Loop().GetIndex() != index; })) {
                state.SkipWithError("no slide change");
                return;
            }
            const auto changed = Clock::now();
            // The loop asks for new images right after the change and
            // clears the request once both are prepared.
            if (!World::PumpUntil([&] { return world.view->Loop().IsReloadSet(); }) ||
                !World::PumpUntil([&] { return !world.view->Loop().IsReloadSet(); })) {
                state.SkipWithError("the next picture never came");
                return;
            }
            nextReadyMs.push_back(Ms(Clock::now() - changed));
        }
        world.Close();
    }
    state.counters["next_ready_median_ms"] = Percentile(nextReadyMs, 0.5);
    state.counters["next_ready_max_ms"] = Percentile(nextReadyMs, 1.0);
}

// The anchor: one photo read and fitted into the canvas by the image library.
void DecodeAndFitAnchor(benchmark::State& state) {
    (void)TheWorld(); // the photos exist
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const fs::path file =
            AlbumFolder() / ("DSC_" + std::to_string(10000 + (i++ * 37) % kPhotos) + ".jpg");
        cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
        const double scale =
            std::min(double(kCanvasWidth) / picture.cols, double(kCanvasHeight) / picture.rows);
        cv::Mat fitted;
        cv::resize(picture, fitted, cv::Size(int(picture.cols * scale), int(picture.rows * scale)), 0, 0,
                   cv::INTER_AREA);
        cv::Mat rgba;
        cv::cvtColor(fitted, rgba, cv::COLOR_BGR2RGBA);
        benchmark::DoNotOptimize(rgba.data);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK_CAPTURE(StartToFirstFrame, cold_cache, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstFrame, warm_cache, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeAndFitAnchor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
