// The picture work of the photo cache beside its anchors, in one run:
//  - local JPEG thumbnails (MakeJpegThumbnailFile) beside vipsthumbnail at the
//    same size (300) and thread count, on 50 camera-sized JPEGs (4000 x 3000)
//    that the benchmark makes itself;
//  - a full decode + ResizeImageToFit of the same files;
//  - EXIF reads of real camera files beside libexif;
//  - peak memory while five 50-megapixel downloads are fitted at once, with
//    the process-wide fit lock and without it.
// The machine may be shared: run with --benchmark_repetitions and compare
// medians; each pair runs interleaved in the same process.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <libexif/exif-data.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app/album/QXExifTables.h"
#include "app/album/QXImageFile.h"
#include "app/album/QXJpegThumbnail.h"
#include "app/album/QXPhotoCacheFiles.h"
#include "bench/BenchMemory.h"
#include "framework/core/QXUtf.h"

// Generates its JPEGs on first use, keeps them in a work folder named after the process, and runs
// the benchmarks over them. CameraJpegs and FiftyMegapixelJpeg are called before the timed loops,
// so making the pictures is not measured. OverAllPictures shares the files among threads for the
// in-process work, while RunProgram starts the external program for its counterpart. The EXIF pair
// reads sample files from the source tree instead, and the last benchmark reports memory growth
// besides time. The declaration below hands this process's environment to posix_spawnp.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Also the loop bound for the workers and the item count per iteration, so CameraJpegs has to
// return exactly this many files.
constexpr int kPictures = 50;

// Created once, on the first call. The process id keeps simultaneous runs apart.
fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("glimmerbox-photo-bench-" + std::to_string(getpid()));
        fs::create_directories(path / "in");
        return path;
    }();
    return folder;
}

// A photo-like picture: smooth gradients with noise, so the JPEG has the
// detail (and the size, about 2-4 MB) of a camera picture.
cv::Mat CameraLikePicture(int width, int height, int seed) {
    cv::Mat picture(height, width, CV_8UC3);
    cv::Mat noise(height, width, CV_8UC3);
    // The seed makes a picture reproducible. Adding 1 keeps seed 0 from giving a zero state, from
    // which this generator produces nothing but zeros.
    cv::theRNG().state = static_cast<std::uint64_t>(seed) + 1;
    // The upper bound is exclusive, so the noise is 0 to 47.
    cv::randu(noise, 0, 48);
    for (int y = 0; y < height; ++y) {
        auto* row = picture.ptr<cv::Vec3b>(y);
        // The seed shifts only the first channel: with seed 1 it starts at 37 and wraps to 0 at x
        // = 163.
        for (int x = 0; x < width; ++x)
            row[x] = cv::Vec3b(static_cast<uchar>((x + seed * 37) % 200),
                               static_cast<uchar>((y * 3 / 4) % 200), static_cast<uchar>((x + y) % 200));
    }
    // The largest sum is 199 + 47 = 246, so no pixel is clipped at 255.
    return picture + noise;
}

const std::vector<fs::path>& CameraJpegs() {
    // Built by the first caller; later benchmarks get the same list without encoding again.
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> out;
        for (int i = 0; i < kPictures; ++i) {
            fs::path file = WorkFolder() / "in" / ("IMG_" + std::to_string(1000 + i) + ".jpg");
            if (!fs::exists(file))
                cv::imwrite(file.string(), CameraLikePicture(4000, 3000, i), {cv::IMWRITE_JPEG_QUALITY, 92});
            out.push_back(file);
        }
        return out;
    }();
    return files;
}

LQXPath PathOf(const fs::path& path) {
    return LQXPath(ToWide(path.string()));
}

// Runs `work(index)` for every picture on `threads` threads.
template <class Work> void OverAllPictures(int threads, Work work) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The shared counter hands out each index once, and a thread that finishes early takes
            // the next picture. Every thread overshoots once before it stops: with 4 threads the
            // counter ends at 54.
            for (int i = next++; i < kPictures; i = next++)
                work(i);
        });
    // The threads use `work` and `next` by reference, so they must end before this function
    // returns.
    for (auto& thread : pool)
        thread.join();
}

void BM_MakeJpegThumbnailFile(benchmark::State& state) {
    const auto& files = CameraJpegs();
    const int threads = static_cast<int>(state.range(0));
    fs::path out = WorkFolder() / "ours";
    fs::create_directories(out);
    for (auto _ : state) {
        // Workers only count failures; the benchmark state is touched by the main thread after
        // they have joined.
        std::atomic<int> failed{0};
        OverAllPictures(threads, [&](int i) {
            fs::path target = out / files[i].filename();
            // Removed first, so every iteration creates its thumbnail anew.
            fs::remove(target);
            if (!MakeJpegThumbnailFile(PathOf(files[i]), PathOf(target)))
                ++failed;
        });
        if (failed)
            state.SkipWithError("a thumbnail failed");
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

// Finds the program through PATH, waits for it and returns its exit code, or -1 if it could not be
// started or was ended by a signal.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer into `args`, which must stay unchanged until the spawn. The cast is
    // needed because posix_spawnp takes non-const strings.
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// vipsthumbnail at 300 pixels: one process per thread, each with one
// evaluation thread and its share of the files.
void BM_VipsThumbnail(benchmark::State& state) {
    const auto& files = CameraJpegs();
    const int threads = static_cast<int>(state.range(0));
    fs::path out = WorkFolder() / "vips";
    fs::create_directories(out);
    for (auto _ : state) {
        std::vector<std::thread> pool;
        std::atomic<int> failed{0};
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                // vipsthumbnail replaces %s with the input's base name, so the processes can share
                // one output folder.
                std::vector<std::string> args{"vipsthumbnail", "--size=300", "--vips-concurrency=1", "-o",
                                              (out / "%s.jpg").string()};
                // Fixed shares by stride: with 4 threads, threads 0 and 1 get 13 files each and
                // threads 2 and 3 get 12.
                for (int i = t; i < kPictures; i += threads)
                    args.push_back(files[i].string());
                if (RunProgram(args) != 0)
                    ++failed;
            });
        for (auto& thread : pool)
            thread.join();
        if (failed)
            state.SkipWithError("vipsthumbnail failed");
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

// Nothing is encoded or written here, so unlike in the thumbnail benchmarks the time ends with the
// resized pixels in memory.
void BM_LoadAndResizeImageToFit(benchmark::State& state) {
    const auto& files = CameraJpegs();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        OverAllPictures(threads, [&](int i) {
            std::shared_ptr<LQXCVImage> image;
            cv::Mat fitted;
            if (LoadImageFile(PathOf(files[i]), image, false))
                (void)ResizeImageToFit(*image, fitted, 300, 300); // speed only
            benchmark::DoNotOptimize(fitted.data);
        });
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

// Throws if a sample folder is missing. Both EXIF benchmarks use this list, so they read the same
// files.
std::vector<std::string> ExifSampleFiles() {
    std::vector<std::string> files;
    for (const char* sub : {"camera", "orientation"})
        for (const auto& entry :
             fs::directory_iterator(fs::path(GLIMMERBOX_BENCH_SOURCE_DIR) / "testdata/exif" / sub))
            files.push_back(entry.path().string());
    return files;
}

void BM_ReadExifTables(benchmark::State& state) {
    const auto files = ExifSampleFiles();
    for (auto _ : state)
        for (const auto& file : files) {
            int result = 0;
            benchmark::DoNotOptimize(ReadExifTables(file, result));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

void BM_LibexifRead(benchmark::State& state) {
    const auto files = ExifSampleFiles();
    for (auto _ : state)
        for (const auto& file : files) {
            // Returns null when the file cannot be loaded, hence the check before the reference is
            // dropped.
            ExifData* data = exif_data_new_from_file(file.c_str());
            benchmark::DoNotOptimize(data);
            if (data)
                exif_data_unref(data);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

// 8192 x 6144 is 50,331,648 pixels, or 144 MiB once decoded to three bytes per pixel.
const fs::path& FiftyMegapixelJpeg() {
    static const fs::path file = [] {
        fs::path path = WorkFolder() / "big.jpg";
        if (!fs::exists(path))
            cv::imwrite(path.string(), CameraLikePicture(8192, 6144, 7), {cv::IMWRITE_JPEG_QUALITY, 90});
        return path;
    }();
    return file;
}

// Five downloaded 50-megapixel pictures fitted to 1920 at once, as five
// contents workers would: range(0) 1 shares the process-wide fit lock,
// 0 gives each its own (no serialisation).
void BM_FitFiveFiftyMegapixelDownloads(benchmark::State& state) {
    const bool shared = state.range(0) == 1;
    const fs::path& source = FiftyMegapixelJpeg();
    fs::path folder = WorkFolder() / (shared ? "fit-shared" : "fit-own");
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the previous iteration's files; copy_file would throw on a download that already
        // exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < 5; ++i)
            fs::copy_file(source, folder / ("download" + std::to_string(i) + ".jpg"));
        // Comes after the copying, so the setup does not count towards the peak; the value read
        // next is the base subtracted below.
        ResetPeakMemory();
        std::uint64_t before = PeakMemory();
        state.ResumeTiming();
        // One mutex per thread, so in the unshared case no fit waits for another. They outlive the
        // threads, which are joined below.
        std::mutex own[5];
        std::vector<std::thread> pool;
        std::atomic<int> failed{0};
        for (int i = 0; i < 5; ++i)
            pool.emplace_back([&, i] {
                LQXPath target = PathOf(folder / ("picture" + std::to_string(i)));
                std::wstring extension = L"jpg";
                if (!StoreDownloadedPicture(PathOf(folder / ("download" + std::to_string(i) + ".jpg")),
                                            target, extension, 1920, shared ? ContentFitMutex() : own[i]))
                    ++failed;
            });
        for (auto& thread : pool)
            thread.join();
        if (failed)
            state.SkipWithError("a fit failed");
        // Keeps the largest growth of all iterations, not the average.
        peak = std::max(peak, static_cast<double>(PeakMemory() - before) / (1 << 20));
    }
    state.counters["peak_MiB_over_start"] = peak;
}

// Wall time, because the work runs on other threads or in child processes and the main thread's
// CPU time would miss it.
BENCHMARK(BM_MakeJpegThumbnailFile)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsThumbnail)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndResizeImageToFit)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// The EXIF reads are called on the benchmark's own thread, so the default CPU time fits.
BENCHMARK(BM_ReadExifTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibexifRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitFiveFiftyMegapixelDownloads)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
