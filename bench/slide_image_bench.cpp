// The first slide's picture: a 24-megapixel camera-sized JPEG (6000 x 4000,
// made in a temporary folder on the first run) prepared for a 1920 x 1080
// canvas at 96 dpi, as the slideshow does for every slide
// (PrepareSlideImage: decode, EXIF turn, fit, colour conversion, centring),
// straight and stored sideways with EXIF orientation 6;
// beside the anchor: libvips making the same fitted picture of the same
// file ("vips thumbnail", which turns by EXIF too), one process each time
// (through the shell; the start of both alone is measured as well), and the
// whole decode that the slide took before (decode everything, turn, convert,
// then fit).
// Every benchmark runs five times in random order, so ours and the anchor
// share the machine's load.

#include "app/album/QXImageFile.h"
#include "app/slideshow/QXSlideImage.h"
#include "bench/BenchInterleaved.h"
#include "framework/core/QXUtf.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;

fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("glimmerbox-slide-bench-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

// An APP1 segment holding a little-endian TIFF header and one 0th IFD entry:
// Orientation (SHORT) = `orientation`.
std::string OrientationSegment(int orientation) {
    std::string tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff += std::string("\x01\x00", 2);                                                  // one entry
    tiff += std::string("\x12\x01\x03\x00\x01\x00\x00\x00", 8);                          // 0x0112 SHORT 1
    tiff += std::string{static_cast<char>(orientation), 0, 0, 0} + std::string(4, '\0'); // value, next IFD
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const auto length = static_cast<unsigned>(payload.size() + 2);
    return std::string{'\xFF', '\xE1', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           payload;
}

// The camera-sized photo, straight (orientation 1) or stored sideways (6).
const fs::path& Photo(bool turned) {
    static const std::vector<fs::path> files = [] {
        cv::Mat picture(4000, 6000, CV_8UC3);
        cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(40));
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; x += 1)
                picture.at<cv::Vec3b>(y, x) +=
                    cv::Vec3b(static_cast<uchar>(x * 200 / 6000), static_cast<uchar>(y * 200 / 4000), 90);
        cv::putText(picture, "Glimmerbox", {600, 3000}, cv::FONT_HERSHEY_SIMPLEX, 12, {250, 250, 250}, 20);
        std::vector<uchar> bytes;
        cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
        const std::string jpeg(bytes.begin(), bytes.end());
        std::vector<fs::path> made;
        for (int orientation : {1, 6}) {
            made.push_back(WorkFolder() / ("photo-" + std::to_string(orientation) + ".jpg"));
            std::ofstream(made.back(), std::ios::binary)
                << jpeg.substr(0, 2) + OrientationSegment(orientation) + jpeg.substr(2);
        }
        return made;
    }();
    return files[turned ? 1 : 0];
}

// Runs a command line of the shell; true when it exits with 0.
bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

void BM_PrepareSlide(benchmark::State& state, bool turned) {
    QXSlideImageFiles slide;
    slide.contentPath = Photo(turned).wstring();
    QXSlideScreen screen;
    screen.dpi = 96;
    for (auto _ : state) {
        std::shared_ptr<LQXCVImage> image;
        if (!PrepareSlideImage(slide, nullptr, kCanvasWidth, kCanvasHeight, screen, image))
            state.SkipWithError("no slide");
        benchmark::DoNotOptimize(image.get());
    }
}

// The slide's picture as it was made before: the whole picture decoded,
// turned and converted, then fitted.
void BM_WholeDecodeThenFit(benchmark::State& state, bool turned) {
    const LQXPath path(Photo(turned).wstring());
    for (auto _ : state) {
        std::shared_ptr<LQXCVImage> image;
        cv::Mat fitted;
        if (!LoadImageFile(path, image, true) ||
            !ResizeImageToFit(*image, fitted, kCanvasWidth, kCanvasHeight))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(fitted.data);
    }
}

void BM_VipsThumbnail(benchmark::State& state, bool turned) {
    const std::string in = Photo(turned).string();
    const std::string out = (WorkFolder() / (turned ? "vips-turned.v" : "vips-straight.v")).string();
    for (auto _ : state) {
        if (!Run("vips thumbnail '" + in + "' '" + out + "' " + std::to_string(kCanvasWidth) + " --height " +
                 std::to_string(kCanvasHeight)))
            state.SkipWithError("vips thumbnail failed");
    }
}

// What starting the vips program alone costs, inside the anchor's figure.
void BM_VipsStart(benchmark::State& state) {
    for (auto _ : state) {
        if (!Run("vips --version > /dev/null"))
            state.SkipWithError("vips failed");
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_PrepareSlide, straight, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PrepareSlide, exif_turned, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_VipsThumbnail, straight, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_VipsThumbnail, exif_turned, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeDecodeThenFit, straight, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeDecodeThenFit, exif_turned, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsStart)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    RunInterleavedBenchmarks(argc, argv);
    fs::remove_all(WorkFolder());
    return 0;
}
