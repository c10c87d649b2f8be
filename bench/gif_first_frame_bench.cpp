// The first frame of a GIF as the program decodes it (giflib up to the first
// image, drawn on the logical screen), beside bare giflib reading the same
// first image's rows and bare giflib reading every frame (DGifSlurp, what a
// decoder of whole animations does), and gdk-pixbuf's whole-animation
// loader, the program's decoder before. Files: a photo-sized still, an
// animation of 100 frames, and animations of 2,000 and 200,000 one-pixel
// frames (gdk-pixbuf is left out of the last: one decode takes minutes).
// Each decode's time, and the peak of resident memory it adds (VmHWM, reset
// before each decode).
//
//   build/release/bench/gif_first_frame_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "app/album/testing/QXPictureBombs.h"
#include "bench/BenchRequire.h"
#include "platform/PixbufDecoder.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A still of width x height whose colours wander like a photo's, or
// `frames` such pictures, each shifted a little, through giflib's encoder.
void WriteGif(const fs::path& file, int width, int height, int frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    BenchRequire(gif != nullptr, "EGifOpenFileName");
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[std::size_t(i)] = {static_cast<GifByteType>(i), static_cast<GifByteType>((i * 7) & 255),
                                   static_cast<GifByteType>(255 - i)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    BenchRequire(EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK, "EGifPutScreenDesc");
    GifFreeMapObject(map);
    std::vector<GifPixelType> line(std::size_t(width) + 1);
    for (int frame = 0; frame < frames; ++frame) {
        BenchRequire(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK,
                     "EGifPutImageDesc");
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[std::size_t(x)] = static_cast<GifPixelType>((x / 3 + y / 5 + frame + (x * y) % 7) & 255);
            BenchRequire(EGifPutLine(gif, line.data(), width) == GIF_OK, "EGifPutLine");
        }
    }
    BenchRequire(EGifCloseFile(gif, &error) == GIF_OK, "EGifCloseFile");
}

const std::vector<fs::path>& Files() {
    static const std::vector<fs::path> files = [] {
        const fs::path folder = fs::temp_directory_path() / "glimmerbox-gif-bench";
        fs::create_directories(folder);
        std::vector<fs::path> made = {folder / "still-1600x1200.gif", folder / "animation-640x480x100.gif",
                                      folder / "frames-2000.gif", folder / "frames-200000.gif"};
        WriteGif(made[0], 1600, 1200, 1);
        WriteGif(made[1], 640, 480, 100);
        std::ofstream(made[2], std::ios::binary) << albumtesting::GifOfManyFrames(2000);
        std::ofstream(made[3], std::ios::binary) << albumtesting::GifOfManyFrames(200000);
        return made;
    }();
    return files;
}

// The resident memory's peak in KiB; `reset` starts a new peak first.
long PeakKiB(bool reset) {
    if (reset)
        std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Times `decode` of the file range(0), and notes the largest memory peak one
// decode added.
void Measure(benchmark::State& state, const std::function<bool(const std::string&)>& decode) {
    const std::string file = Files()[std::size_t(state.range(0))].string();
    state.SetLabel(fs::path(file).filename().string());
    long added = 0;
    for (auto _ : state) {
        const long before = PeakKiB(true);
        if (!decode(file))
            state.SkipWithError("not decoded");
        added = std::max(added, PeakKiB(false) - before);
    }
    state.counters["peak_added_MiB"] = static_cast<double>(added) / 1024;
}

void BM_ProgramFirstFrame(benchmark::State& state) {
    Measure(state, [](const std::string& file) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        const bool ok = platform::DecodeFirstFrame(file, width, height, rgba);
        benchmark::DoNotOptimize(rgba.data());
        return ok;
    });
}

// Bare giflib: the first image's rows into one buffer, no screen, no
// colours.
void BM_GiflibFirstImageRows(benchmark::State& state) {
    Measure(state, [](const std::string& file) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
        if (!gif)
            return false;
        bool ok = false;
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        while (!ok && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                    break;
                while (block && DGifGetExtensionNext(gif, &block) == GIF_OK) {
                }
            } else if (record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) == GIF_OK) {
                std::vector<GifPixelType> pixels(std::size_t(gif->Image.Width) * gif->Image.Height);
                ok = DGifGetLine(gif, pixels.data(), static_cast<int>(pixels.size())) == GIF_OK;
                benchmark::DoNotOptimize(pixels.data());
            } else {
                break;
            }
        }
        (void)DGifCloseFile(gif, &error);
        return ok;
    });
}

// Bare giflib reading every frame of the file.
void BM_GiflibWholeFile(benchmark::State& state) {
    Measure(state, [](const std::string& file) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
        if (!gif)
            return false;
        const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
        (void)DGifCloseFile(gif, &error);
        return ok;
    });
}

// gdk-pixbuf's whole animation and its still.
void BM_GdkPixbufAnimationStill(benchmark::State& state) {
    Measure(state, [](const std::string& file) {
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file.c_str(), nullptr);
        if (!animation)
            return false;
        GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(animation);
        benchmark::DoNotOptimize(still);
        g_object_unref(animation);
        return still != nullptr;
    });
}

BENCHMARK(BM_ProgramFirstFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibFirstImageRows)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibWholeFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdkPixbufAnimationStill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
