// The walk to a JPEG's end marker (whether a photo is cut short, and where
// its data ends) beside its anchor, a plain read of the same bytes through
// one descriptor in 64 KiB blocks, in one run:
//  - a noisy 4000 x 3000 photo, as a camera's sensor gives it (its scans
//    full of stuffed 0xFF bytes), whole and with restart markers;
//  - a 640 x 480 photo cut inside its scan and followed by 200 MiB of fill
//    bytes (0xFF), and the same followed by zeros: the walk stops at its
//    bound in both, the read goes through.
// What the program keeps of a file is forgotten before each walk, so every
// iteration reads the file. The machine may be shared: run with
// --benchmark_repetitions and compare medians.
#include "app/album/QXPictureFacts.h"
#include "app/album/QXPictureHeader.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXReadOnlyFile.h"
#include "framework/core/QXUtf.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A folder of its own under the temporary folder, removed at the end.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "glimmerbox-jpeg-end-XXXXXX").string();
        return ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }();
    return folder;
}

// Writes `bytes` to the file `name` of the folder; its path.
LQXPath Put(const std::string& name, const std::string& bytes) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return LQXPath(ToWide(path));
}

std::string Encode(const cv::Mat& picture, const std::vector<int>& parameters) {
    std::vector<uchar> encoded;
    cv::imencode(".jpg", picture, encoded, parameters);
    return std::string(encoded.begin(), encoded.end());
}

// The files, by the benchmark's argument.
const LQXPath& File(int which) {
    static const std::vector<LQXPath> files = [] {
        cv::Mat noisy(3000, 4000, CV_8UC3);
        cv::RNG(54).fill(noisy, cv::RNG::NORMAL, cv::Scalar(128, 120, 110), cv::Scalar(60, 60, 60));
        cv::Mat small(480, 640, CV_8UC3);
        cv::RNG(7).fill(small, cv::RNG::NORMAL, cv::Scalar(128, 120, 110), cv::Scalar(30, 30, 30));
        std::string cut = Encode(small, {cv::IMWRITE_JPEG_QUALITY, 90});
        cut.resize(cut.size() * 2 / 3);
        const std::size_t run = std::size_t{200} << 20;
        return std::vector<LQXPath>{
            Put("noisy.jpg", Encode(noisy, {cv::IMWRITE_JPEG_QUALITY, 95})),
            Put("restarts.jpg",
                Encode(noisy, {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_RST_INTERVAL, 4})),
            Put("fill.jpg", cut + std::string(run, '\xFF')),
            Put("zeros.jpg", cut + std::string(run, '\0')),
        };
    }();
    return files[static_cast<std::size_t>(which)];
}

const char* const kNames[] = {"noisy 4000x3000", "with restart markers", "cut, 200 MiB of 0xFF",
                              "cut, 200 MiB of zeros"};

void BM_JpegEndWalk(benchmark::State& state) {
    const LQXPath& path = File(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    for (auto _ : state) {
        ForgetPictureFacts();
        benchmark::DoNotOptimize(CheckJpegEnd(path));
    }
}

// The anchor: every byte of the file read through one descriptor.
void BM_PlainRead(benchmark::State& state) {
    const LQXPath& path = File(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        QXReadOnlyFile file;
        if (!file.Open(path, std::uint64_t{1} << 30)) {
            state.SkipWithError("the file did not open");
            return;
        }
        std::uint64_t at = 0;
        for (std::ptrdiff_t read; (read = file.ReadAt(at, block.data(), block.size())) > 0;)
            at += static_cast<std::uint64_t>(read);
        benchmark::DoNotOptimize(at);
    }
}

} // namespace

BENCHMARK(BM_JpegEndWalk)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Folder() != "/tmp") {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    }
    return 0;
}
