// Album loading beside its anchors, in one run:
//  - listing and sorting a folder of 20,000 picture files through the folder
//    loader (sort kinds 0 to 3) beside a bare directory listing sorted by
//    name; "cold" makes new photo objects, "warm" sorts the same objects
//    again (their dates are known by then);
//  - thumbnails of 500 generated camera-sized JPEGs (4000 x 3000) through the
//    real contents loader (five threads) beside vipsthumbnail on the same
//    files with five processes, and the same album shown again (every tile
//    there: only whether each is still its photo's is looked at), and an
//    album of 2,000 smaller photos shown again, in the same run and as at
//    the first opening after a start;
//  - peak memory of a content pass of 20 large pictures (6000 x 4000) fetched
//    from a loopback server and fitted to the screen;
//  - the slider's pictures' pass over 500 local photos with EXIF dates, each
//    a new photo object, as shown again and as at the first opening after a
//    start (nothing read of them yet), with the time to its first picture
//    (the slide the slider shows), beside a bare open and read of each
//    file's first 64 KiB on five threads.
// The machine may be shared: run with --benchmark_repetitions and compare
// medians; each pair runs interleaved in the same process.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPhotoItemSort.h"
#include "app/album/QXPhotosFolder.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXPumpedMessageCallbackService.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "bench/BenchFolderListing.h"
#include "bench/BenchWorkFolder.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXDirectoryService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolderFiles = 20000;
constexpr int kThumbnailPictures = 500;
constexpr int kKeptAlbumPictures = 2000;
constexpr int kContentPictures = 20;
constexpr int kDatedPictures = 500;
constexpr int kThreads = 5;

constexpr char kWorkFolderName[] = "glimmerbox-album-bench";

fs::path WorkFolder() {
    return BenchWorkFolder(kWorkFolderName);
}

// The directory service of the benchmark: the photos folder in the work folder.
using AlbumBenchDirectories = BenchDirectories<kWorkFolderName>;

class PhotosDirectory : public IQXDirectory {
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

// The services every part needs, registered once; the UI thread is the
// benchmark's main thread, pumped by hand.
std::shared_ptr<QXPumpedMessageCallbackService> Services() {
    static const auto callbacks = [] {
        auto pumped = std::make_shared<QXPumpedMessageCallbackService>();
        auto directories = std::make_shared<AlbumBenchDirectories>();
        auto& manager = GetServiceManager();
        bool ok =
            manager.RegisterService<IQXDirectoryService>(directories) == QXResult::Ok &&
            manager.RegisterService<IQXMessageCallbackService>(pumped) == QXResult::Ok &&
            manager.RegisterService<IQXThreadService>(std::make_shared<QXThreadService>()) == QXResult::Ok &&
            manager.RegisterService<IQXHttpClientFactoryService>(
                std::make_shared<QXWinMFCHttpClientFactoryService>()) == QXResult::Ok &&
            manager.RegisterService<IQXApplicationService>(
                std::make_shared<QXTestApplicationService>(L"Glimmerbox")) == QXResult::Ok &&
            manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()) == QXResult::Ok &&
            manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()) ==
                QXResult::Ok &&
            manager.InitializeAll() == QXResult::Ok &&
            // The pictures' server runs here, and so does the service of
            // the web account that shows them.
            SetPreferenceString(L"glimmerBox.oauth.host.flickrApi", L"127.0.0.1") == QXResult::Ok &&
            directories->AddDirectory(std::make_shared<PhotosDirectory>()) == QXResult::Ok;
        return ok ? pumped : nullptr;
    }();
    return callbacks;
}

std::shared_ptr<QXTestPhotoAccount> AccountOver(const fs::path& root) {
    auto account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"bench");
    (void)account->SetData(L"RootFolder", ToWide(root.string())); // always Ok
    return account;
}

// 20,000 small files with names, sizes and dates that are not in any order.
const fs::path& BigFolder() {
    static const fs::path folder = [] {
        fs::path path = WorkFolder() / "big";
        fs::create_directories(path);
        for (int i = 0; i < kFolderFiles; ++i) {
            const int key = (i * 7919) % kFolderFiles;
            fs::path file = path / ("IMG_" + std::to_string(key) + (i % 4 == 0 ? ".JPG" : ".jpg"));
            std::ofstream(file, std::ios::binary) << std::string(static_cast<std::size_t>(key % 97), 'x');
            const struct utimbuf times {
                1500000000 + (i * 104729) % 100000000, 1500000000 + (i * 104729) % 100000000
            };
            (void)utime(file.c_str(), &times); // a failed date only makes the sort easier
        }
        return path;
    }();
    return folder;
}

QXPhotoItemList ScanBigFolder(const std::shared_ptr<QXTestPhotoAccount>& account) {
    return BenchListFolder(account);
}

void BM_FolderListAndSortCold(benchmark::State& state) {
    const auto kind = static_cast<QXPhotoSortKind>(state.range(0));
    auto account = AccountOver(BigFolder());
    // The album sort as the program's loader reads it (in one date group).
    if (!Services() ||
        SetPreferenceInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", static_cast<std::int32_t>(kind)) !=
            QXResult::Ok ||
        SetPreferenceInteger(L"glimmerBox.qxPhotoAlbum.autoFilter.kind", 0) != QXResult::Ok) {
        state.SkipWithError("the sort preference cannot be set");
        return;
    }
    for (auto _ : state) {
        QXPhotoItemList items = ScanBigFolder(account);
        SortPhotoItems(items, kind, false);
        if (items.size() != static_cast<std::size_t>(kFolderFiles))
            state.SkipWithError("the listing lost files");
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kFolderFiles);
}

void BM_FolderSortWarm(benchmark::State& state) {
    const auto kind = static_cast<QXPhotoSortKind>(state.range(0));
    auto account = AccountOver(BigFolder());
    QXPhotoItemList items = ScanBigFolder(account);
    SortPhotoItems(items, kind, false); // every date read once
    for (auto _ : state) {
        SortPhotoItems(items, kind, true);
        SortPhotoItems(items, kind, false);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kFolderFiles * 2);
}

// The anchor: the bare listing of the same folder, sorted by name.
void BM_BareListingSortedByName(benchmark::State& state) {
    const fs::path& folder = BigFolder();
    for (auto _ : state) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kFolderFiles);
}

// A photo-like picture: gradients with noise, so the JPEG has the detail of
// a camera picture.
cv::Mat CameraLikePicture(int width, int height, int seed) {
    cv::Mat picture(height, width, CV_8UC3);
    cv::Mat noise(height, width, CV_8UC3);
    cv::theRNG().state = static_cast<std::uint64_t>(seed) + 7;
    cv::randu(noise, 0, 40);
    for (int y = 0; y < height; ++y) {
        auto* row = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x)
            row[x] = cv::Vec3b(static_cast<uchar>((x / 3 + seed * 29) % 210),
                               static_cast<uchar>((y / 2) % 210), static_cast<uchar>((x + y) / 5 % 210));
    }
    return picture + noise;
}

std::vector<fs::path> MakePictures(const std::string& name, int count, int width, int height) {
    fs::path folder = WorkFolder() / name;
    fs::create_directories(folder);
    std::vector<fs::path> files(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                fs::path file = folder / ("DSC_" + std::to_string(10000 + i) + ".jpg");
                if (!fs::exists(file))
                    cv::imwrite(file.string(), CameraLikePicture(width, height, i),
                                {cv::IMWRITE_JPEG_QUALITY, 90});
                files[static_cast<std::size_t>(i)] = file;
            }
        });
    for (auto& thread : pool)
        thread.join();
    return files;
}

const std::vector<fs::path>& CameraPictures() {
    static const auto files = MakePictures("camera", kThumbnailPictures, 4000, 3000);
    return files;
}

// Runs one contents loader batch to its end on the pumped UI thread.
bool RunBatch(const std::shared_ptr<QXPhotoAlbumContentsLoaderThread>& thread,
              const std::shared_ptr<QXRecordingHandler>& handler) {
    auto callbacks = Services();
    if (!callbacks || thread->Start() != QXResult::Ok)
        return false;
    bool finished = callbacks->PumpUntil([&] {
        auto calls = handler->Calls();
        return !calls.empty() && calls.back() == L"Finished";
    });
    (void)callbacks->RunDelayed(); // the preview folder, when there was one
    return finished;
}

// What a contents loader batch asks of every file: its thumbnail, as the
// album page asks, or its picture, as the slider asks around the photo shown.
enum class BatchAsks { Thumbnails, Pictures };

// A contents loader batch asking for every file, each a new photo object of
// the account.
std::pair<std::shared_ptr<QXPhotoAlbumContentsLoaderThread>, std::shared_ptr<QXRecordingHandler>>
LocalBatch(const std::shared_ptr<QXPhotoAlbumLoader>& loader, const std::shared_ptr<IQXPhotoAccount>& account,
           const std::vector<fs::path>& files, BatchAsks asks = BatchAsks::Thumbnails,
           std::shared_ptr<QXRecordingHandler> handler = std::make_shared<QXRecordingHandler>()) {
    auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(loader, handler);
    std::set<unsigned> requested;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(files[i].string())));
        (void)item->SetAccount(account); // always Ok
        const auto index = static_cast<unsigned>(i);
        if (asks == BatchAsks::Thumbnails)
            (void)thread->AddItemThumbnailRequest(index, item); // likewise
        else
            (void)thread->AddItemContentRequest(index, item, true, requested); // likewise
    }
    return {thread, handler};
}

// 2,000 photos of a smaller size: a batch of kept tiles reads of each photo
// only what tells its picture (its header, where its data ends), whatever its
// size.
const std::vector<fs::path>& KeptAlbumPictures() {
    static const auto files = MakePictures("album", kKeptAlbumPictures, 1024, 768);
    return files;
}

// The account over the folder of `files` and its album's loader; none when
// the services did not start.
std::pair<std::shared_ptr<QXTestPhotoAccount>, std::shared_ptr<QXPhotoAlbumLoader>>
AlbumOver(benchmark::State& state, const std::vector<fs::path>& files) {
    if (!Services()) {
        state.SkipWithError("services did not start");
        return {};
    }
    auto account = AccountOver(files.front().parent_path());
    return {account, std::make_shared<QXPhotoAlbumLoader>(account, L"", nullptr)};
}

void BM_ContentsLoaderThumbnails(benchmark::State& state) {
    const auto& files = CameraPictures();
    auto [account, loader] = AlbumOver(state, files);
    if (!loader)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(WorkFolder() / "photos" / "Folder");
        auto [thread, handler] = LocalBatch(loader, account, files);
        state.ResumeTiming();
        if (!RunBatch(thread, handler) || handler->Calls().size() != files.size() + 2)
            state.SkipWithError("the batch did not make every thumbnail");
    }
    state.SetItemsProcessed(state.iterations() * kThumbnailPictures);
}

// The album shown again: every tile is there and made from its photo as it
// is, so the batch only looks whether each is still the photo's. Arguments:
// the photos (500 camera pictures, or the 2,000 of the kept album), and
// whether what each photo's file gave is forgotten before each batch, as at
// the first opening after a start (1), or kept from the batch before (0).
void BM_ContentsLoaderThumbnailsKept(benchmark::State& state) {
    const auto& files = state.range(0) == kKeptAlbumPictures ? KeptAlbumPictures() : CameraPictures();
    const bool afresh = state.range(1) != 0;
    auto [account, loader] = AlbumOver(state, files);
    if (!loader)
        return;
    fs::remove_all(WorkFolder() / "photos" / "Folder");
    auto [first, firstHandler] = LocalBatch(loader, account, files);
    if (!RunBatch(first, firstHandler)) {
        state.SkipWithError("the first batch did not end");
        return;
    }
    double cpu = 0; // of every thread of the process, which a busy machine leaves as it is
    for (auto _ : state) {
        state.PauseTiming();
        if (afresh)
            ForgetPictureFacts();
        auto [thread, handler] = LocalBatch(loader, account, files);
        const double before = ProcessCpuSeconds();
        state.ResumeTiming();
        if (!RunBatch(thread, handler) || handler->Calls().size() != files.size() + 2) {
            state.SkipWithError("the batch did not show every tile");
            break; // reported as it is; the timing is not paused again
        }
        state.PauseTiming();
        cpu += ProcessCpuSeconds() - before;
        state.ResumeTiming();
    }
    state.counters["cpu_ms_per_batch"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The anchor: vipsthumbnail at 300 pixels, five processes with one
// evaluation thread each and a fifth of the files each.
void BM_VipsThumbnail(benchmark::State& state) {
    const auto& files = CameraPictures();
    fs::path out = WorkFolder() / "vips";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        std::vector<std::thread> pool;
        std::atomic<int> failed{0};
        for (int t = 0; t < kThreads; ++t)
            pool.emplace_back([&, t] {
                std::vector<std::string> args{"vipsthumbnail", "--size=300", "--vips-concurrency=1", "-o",
                                              (out / "%s.jpg").string()};
                for (std::size_t i = static_cast<std::size_t>(t); i < files.size(); i += kThreads)
                    args.push_back(files[i].string());
                if (RunProgram(args) != 0)
                    ++failed;
            });
        for (auto& thread : pool)
            thread.join();
        if (failed)
            state.SkipWithError("vipsthumbnail failed");
    }
    state.SetItemsProcessed(state.iterations() * kThumbnailPictures);
}

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in bytes.
std::uint64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(field.size())) * 1024;
    return 0;
}

// Sets the peak to the present level and gives that level.
std::uint64_t ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS:");
}

// How far the peak rose above `start`.
std::uint64_t PeakAbove(std::uint64_t start) {
    const std::uint64_t peak = StatusBytes("VmHWM:");
    return peak > start ? peak - start : 0;
}

qxtesting::QXTestHttpServer& PictureServer() {
    static qxtesting::QXTestHttpServer server;
    static const bool started = [] {
        (void)MakePictures("large", kContentPictures, 6000, 4000); // served from that folder
        return server.Start(nullptr, (WorkFolder() / "large").string());
    }();
    (void)started; // a server that did not start fails every download, which the benchmark reports
    return server;
}

// A content pass of 20 large web pictures, fitted to a 1920-pixel screen
// under the process-wide fit lock: peak resident memory above the level
// before the pass.
void BM_ContentPassPeakMemory(benchmark::State& state) {
    if (!Services()) {
        state.SkipWithError("services did not start");
        return;
    }
    SetLargestMonitorDimension(1920);
    auto& server = PictureServer();
    auto account = std::make_shared<QXTestPhotoAccount>(L"Web", L"bench");
    account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(L"Flickr", nullptr));
    auto loader = std::make_shared<QXPhotoAlbumLoader>(account, L"", nullptr);
    std::uint64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(WorkFolder() / "photos" / "Web");
        auto handler = std::make_shared<QXRecordingHandler>();
        auto thread = std::make_shared<QXPhotoAlbumContentsLoaderThread>(loader, handler);
        std::set<unsigned> requested;
        for (int i = 0; i < kContentPictures; ++i) {
            auto item = std::make_shared<QXPhotoItemCache>();
            (void)item->SetAccount(account); // records answer Ok
            (void)item->SetId(L"large" + std::to_wstring(i));
            (void)item->SetContentUrl(server.WideUrl("/files/DSC_" + std::to_string(10000 + i) + ".jpg"));
            (void)thread->AddItemContentRequest(static_cast<unsigned>(i), item, true, requested);
        }
        const std::uint64_t start = ResetPeakResident();
        state.ResumeTiming();
        if (!RunBatch(thread, handler) ||
            handler->Calls().size() != static_cast<std::size_t>(kContentPictures) + 2)
            state.SkipWithError("the pass did not fetch every picture");
        peak = std::max(peak, PeakAbove(start));
    }
    state.counters["peak_MB_above_start"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * kContentPictures);
}

// The anchor of the memory figure: one of those pictures decoded alone.
void BM_DecodeOneLargePicture(benchmark::State& state) {
    (void)PictureServer(); // makes the files
    const fs::path file = WorkFolder() / "large" / "DSC_10000.jpg";
    std::uint64_t peak = 0;
    for (auto _ : state) {
        const std::uint64_t start = ResetPeakResident();
        cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(picture.data);
        peak = std::max(peak, PeakAbove(start));
    }
    state.counters["peak_MB_above_start"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// 500 photos as a camera writes them: an EXIF segment with the date taken
// before a 1024 x 768 picture.
const std::vector<fs::path>& DatedPictures() {
    static const auto files = [] {
        fs::path folder = WorkFolder() / "dated";
        fs::create_directories(folder);
        std::vector<uchar> bytes;
        cv::imencode(".jpg", CameraLikePicture(1024, 768, 3), bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
        const std::string jpeg(bytes.begin(), bytes.end());
        std::vector<fs::path> made;
        for (int i = 0; i < kDatedPictures; ++i) {
            QXExifFileBuilder exif(false);
            exif.exif = {
                QXExifFileBuilder::Ascii(0x9003, "2025:03:10 08:" + std::to_string(10 + i % 50) + ":00")};
            made.push_back(folder / ("DSC_" + std::to_string(20000 + i) + ".jpg"));
            std::ofstream(made.back(), std::ios::binary) << exif.Into(jpeg);
        }
        return made;
    }();
    return files;
}

// A batch's handler that notes when the first picture's report reached the
// UI thread: the slider shows the photo asked for then.
class FirstPictureHandler : public QXRecordingHandler {
public:
    QXResult OnItemContentLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
        if (!first)
            first = std::chrono::steady_clock::now();
        return QXRecordingHandler::OnItemContentLoaded(index, loader);
    }
    std::optional<std::chrono::steady_clock::time_point> first; // the UI thread's
};

// The slider's pictures' pass over every dated photo, each a new photo
// object of the account (its date, its picture's look), with the processor
// time of each pass. Argument: whether what each photo's file gave is
// forgotten before each pass, as at the first opening after a start (1),
// or kept from the pass before (0).
void BM_LocalPicturesPass(benchmark::State& state) {
    const auto& files = DatedPictures();
    const bool afresh = state.range(0) != 0;
    if (!Services()) {
        state.SkipWithError("services did not start");
        return;
    }
    auto account = AccountOver(files.front().parent_path());
    auto loader = std::make_shared<QXPhotoAlbumLoader>(account, L"", nullptr);
    double firstMs = 0; // to the first picture's report
    double cpu = 0;     // of every thread of the process, which a busy machine leaves as it is
    for (auto _ : state) {
        state.PauseTiming();
        if (afresh)
            ForgetPictureFacts();
        auto firstPicture = std::make_shared<FirstPictureHandler>();
        auto [thread, handler] = LocalBatch(loader, account, files, BatchAsks::Pictures, firstPicture);
        const double before = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (!RunBatch(thread, handler) || handler->Calls().size() != files.size() + 2 ||
            !firstPicture->first) {
            state.SkipWithError("the pass did not look at every photo");
            break; // reported as it is; the timing is not paused again
        }
        state.PauseTiming();
        cpu += ProcessCpuSeconds() - before;
        if (firstPicture->first)
            firstMs += std::chrono::duration<double, std::milli>(*firstPicture->first - start).count();
        state.ResumeTiming();
    }
    state.counters["cpu_ms_per_pass"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["first_picture_ms"] = firstMs / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kDatedPictures);
}

// The anchor: each of those files opened and its first 64 KiB read, on five
// threads, the least any look at the photos costs.
void BM_ReadPhotoHeads(benchmark::State& state) {
    const auto& files = DatedPictures();
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> read{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < kThreads; ++t)
            pool.emplace_back([&] {
                std::vector<char> head(64 * 1024);
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                    if (fd < 0)
                        continue;
                    if (::read(fd, head.data(), head.size()) > 0)
                        ++read;
                    ::close(fd);
                }
            });
        for (auto& thread : pool)
            thread.join();
        if (read != files.size())
            state.SkipWithError("a photo could not be read");
    }
    state.SetItemsProcessed(state.iterations() * kDatedPictures);
}
} // namespace

BENCHMARK(BM_BareListingSortedByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderListAndSortCold)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderSortWarm)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentsLoaderThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ContentsLoaderThumbnailsKept)
    ->Args({kThumbnailPictures, 0})
    ->Args({kKeptAlbumPictures, 0})
    ->Args({kKeptAlbumPictures, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ContentPassPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DecodeOneLargePicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LocalPicturesPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPhotoHeads)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (!std::getenv("GLIMMERBOX_BENCH_KEEP"))
        fs::remove_all(WorkFolder(), ignored);
    return 0;
}
