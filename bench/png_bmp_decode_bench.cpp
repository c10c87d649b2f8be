// PNGs and BMPs as the program decodes them (libpng's rows, and a BMP's
// rows, straight into a blue-green-red matrix through the one descriptor;
// and the whole road of a photo, LoadPictureAtSize), beside OpenCV's imread
// (the program's road before) and libvips (when the build found it), in one
// run, in the CPU time of the whole process. Pictures of 2000 x 1500 of
// every common layout are written at the start: PNG 8-bit RGB, RGBA, 16-bit
// RGB, palette, interlaced RGB; BMP 24-bit, 32-bit, 8-bit run-length coded.
// Besides, the peak of resident memory (VmHWM, reset before each decode)
// that decoding a PNG of 69 bytes announcing 14,142 x 14,142 adds.
//
//   build/release/bench/png_bmp_decode_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "app/album/QXImageFile.h"
#include "bench/BenchMemory.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXCrc32.h"
#include "framework/core/QXUtf.h"
#include "platform/PixbufDecoder.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <png.h>
#ifdef GLIMMERBOX_BENCH_VIPS
#include <vips/vips.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 2000, kHeight = 1500;

// A photo's worth of colours: smooth gradients with a little grain, which
// deflate shrinks as it shrinks photos.
std::uint8_t Sample(int x, int y, int channel) {
    const unsigned grain = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u ^ unsigned(channel) * 97u) >> 28;
    return static_cast<std::uint8_t>((x / 9 + y / 7 + channel * 60 + (x * y) / 4000 + grain) & 255);
}

// A PNG through libpng's writer: colour type, depth, interlacing.
void WritePng(const fs::path& file, int colourType, int depth, bool interlaced) {
    FILE* out = std::fopen(file.c_str(), "wb");
    BenchRequire(out != nullptr, "fopen");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    BenchRequire(png && info, "png_create_write_struct");
    if (setjmp(png_jmpbuf(png)))
        BenchRequire(false, "libpng's writer");
    png_init_io(png, out);
    png_set_IHDR(png, info, kWidth, kHeight, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[std::size_t(i)] = {png_byte(i), png_byte((i * 3) & 255), png_byte(255 - i)};
        png_set_PLTE(png, info, palette.data(), 256);
    }
    png_write_info(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : colourType == PNG_COLOR_TYPE_RGB     ? 3
                                                                : 1;
    const int bytes = depth / 8;
    std::vector<std::vector<png_byte>> rows(kHeight,
                                            std::vector<png_byte>(std::size_t(kWidth) * channels * bytes));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < bytes; ++b)
                    rows[std::size_t(y)][(std::size_t(x) * channels + c) * bytes + b] =
                        b == 0 ? Sample(x, y, c) : Sample(y, x, c);
        pointers.push_back(rows[std::size_t(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void WriteBmp(const fs::path& file, int channels) {
    cv::Mat picture(kHeight, kWidth, CV_8UC(channels));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c)
                picture.ptr(y)[x * channels + c] = Sample(x, y, c);
    BenchRequire(cv::imwrite(file.string(), picture), "imwrite of a BMP");
}

std::string LittleEndian(std::uint32_t value, int bytes = 4) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// An 8-bit run-length coded BMP: runs of a colour where the picture has
// them, stretches of colours as they are between.
void WriteRunLengthBmp(const fs::path& file) {
    std::string pixels;
    for (int y = kHeight - 1; y >= 0; --y) {
        std::vector<std::uint8_t> line(kWidth);
        for (int x = 0; x < kWidth; ++x)
            line[std::size_t(x)] = static_cast<std::uint8_t>((x / 13 + y / 11) & 255);
        for (int x = 0; x < kWidth;) {
            int run = 1;
            while (x + run < kWidth && run < 255 && line[std::size_t(x + run)] == line[std::size_t(x)])
                ++run;
            pixels += static_cast<char>(run);
            pixels += static_cast<char>(line[std::size_t(x)]);
            x += run;
        }
        pixels += std::string("\0\0", 2);
    }
    pixels += std::string("\0\1", 2);
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette +=
            std::string{static_cast<char>(i), static_cast<char>(i * 3), static_cast<char>(255 - i), '\0'};
    const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
    std::ofstream(file, std::ios::binary)
        << "BM" + LittleEndian(offset + std::uint32_t(pixels.size())) + LittleEndian(0) +
               LittleEndian(offset) + LittleEndian(40) + LittleEndian(kWidth) + LittleEndian(kHeight) +
               LittleEndian(1, 2) + LittleEndian(8, 2) + LittleEndian(1) +
               LittleEndian(std::uint32_t(pixels.size())) + LittleEndian(2835) + LittleEndian(2835) +
               LittleEndian(256) + LittleEndian(0) + palette + pixels;
}

std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    return BigEndian(std::uint32_t(data.size())) + typed +
           BigEndian(ComputeCRC32(typed.data(), typed.size()));
}

// 69 bytes announcing 14,142 x 14,142: a few rows' data.
void WriteHugeAnnouncedPng(const fs::path& file) {
    const std::string header = BigEndian(14142) + BigEndian(14142) + std::string("\x08\x02\0\0\0", 5);
    const std::string data("\x78\x9c\x63\x60\x18\x05\xa3\x60\x14\x0c\x77\x00", 12);
    std::ofstream(file, std::ios::binary)
        << "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) + Chunk("IDAT", data) + Chunk("IEND", "");
}

const std::vector<fs::path>& Files() {
    static const std::vector<fs::path> files = [] {
        const fs::path folder = fs::temp_directory_path() / "glimmerbox-png-bmp-bench";
        fs::create_directories(folder);
        std::vector<fs::path> made = {
            folder / "png-rgb8.png",    folder / "png-rgba8.png",      folder / "png-rgb16.png",
            folder / "png-palette.png", folder / "png-interlaced.png", folder / "bmp-24.bmp",
            folder / "bmp-32.bmp",      folder / "bmp-rle8.bmp",
        };
        WritePng(made[0], PNG_COLOR_TYPE_RGB, 8, false);
        WritePng(made[1], PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
        WritePng(made[2], PNG_COLOR_TYPE_RGB, 16, false);
        WritePng(made[3], PNG_COLOR_TYPE_PALETTE, 8, false);
        WritePng(made[4], PNG_COLOR_TYPE_RGB, 8, true);
        WriteBmp(made[5], 3);
        WriteBmp(made[6], 4);
        WriteRunLengthBmp(made[7]);
        return made;
    }();
    return files;
}

// The program's decode: the file opened once, its rows into a matrix.
bool OurRoad(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    cv::Mat image;
    const platform::PictureRows rows = [&image](int width, int height, std::size_t& stride) -> std::uint8_t* {
        image.create(height, width, CV_8UC3);
        stride = image.step[0];
        return image.data;
    };
    const std::uint64_t size = std::uint64_t(status.st_size);
    const bool ok = platform::DecodeFirstFrameBgr(fd, size, size, rows) == QXWorkOutcome::Done;
    ::close(fd);
    benchmark::DoNotOptimize(image.data);
    return ok;
}

bool ProgramLoad(const std::string& file) {
    std::shared_ptr<LQXCVImage> image;
    return LoadPictureAtSize(LQXPath(ToWide(file)), {}, image, false) == QXWorkOutcome::Done;
}

bool Imread(const std::string& file) {
    const cv::Mat image = cv::imread(file, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    benchmark::DoNotOptimize(image.data);
    return !image.empty();
}

#ifdef GLIMMERBOX_BENCH_VIPS
bool Vips(const std::string& file) {
    VipsImage* image = vips_image_new_from_file(file.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image)
        return false;
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(image, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(image);
    vips_error_clear();
    return pixels != nullptr;
}
#endif

void Decode(benchmark::State& state, bool (*decode)(const std::string&)) {
    const std::string file = Files()[std::size_t(state.range(0))].string();
    state.SetLabel(fs::path(file).stem().string());
    for (auto _ : state)
        if (!decode(file))
            state.SkipWithError("not decoded");
}

void BM_OurRoad(benchmark::State& state) {
    Decode(state, OurRoad);
}
void BM_ProgramLoad(benchmark::State& state) {
    Decode(state, ProgramLoad);
}
void BM_Imread(benchmark::State& state) {
    Decode(state, Imread);
}
#ifdef GLIMMERBOX_BENCH_VIPS
void BM_Vips(benchmark::State& state) {
    Decode(state, Vips);
}
#endif

// The PNG announcing 14,142 x 14,142 on each road (which all refuse it):
// the peak of memory one decode adds.
void HugeAnnounced(benchmark::State& state, bool (*decode)(const std::string&)) {
    const fs::path file = fs::temp_directory_path() / "glimmerbox-png-bmp-bench" / "huge-announced.png";
    fs::create_directories(file.parent_path());
    WriteHugeAnnouncedPng(file);
    std::uint64_t added = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        const std::uint64_t before = PeakMemory();
        if (decode(file.string()))
            state.SkipWithError("decoded");
        added = std::max(added, PeakMemory() - std::min(before, PeakMemory()));
    }
    state.counters["peak_added_MiB"] = static_cast<double>(added) / (1 << 20);
}

void BM_HugeAnnouncedOurRoad(benchmark::State& state) {
    HugeAnnounced(state, OurRoad);
}
// The program's whole road, whose refusal is kept: from the second
// iteration on, nothing is decoded.
void BM_HugeAnnouncedProgramLoad(benchmark::State& state) {
    HugeAnnounced(state, ProgramLoad);
}
void BM_HugeAnnouncedImread(benchmark::State& state) {
    HugeAnnounced(state, Imread);
}

void Layouts(benchmark::internal::Benchmark* benchmark) {
    benchmark->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

} // namespace

BENCHMARK(BM_OurRoad)->Apply(Layouts);
BENCHMARK(BM_ProgramLoad)->Apply(Layouts);
BENCHMARK(BM_Imread)->Apply(Layouts);
#ifdef GLIMMERBOX_BENCH_VIPS
BENCHMARK(BM_Vips)->Apply(Layouts);
#endif
BENCHMARK(BM_HugeAnnouncedOurRoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HugeAnnouncedProgramLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HugeAnnouncedImread)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
#ifdef GLIMMERBOX_BENCH_VIPS
    BenchRequire(VIPS_INIT(argv[0]) == 0, "VIPS_INIT");
    // One thread and no cache, as the other roads decode.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
