// The process-wide decode budget beside the bare libjpeg-turbo decoder, in
// one run:
//  - one 1920 x 1080 photo decoded whole: bare (jpeg_read_header and the
//    decode) beside the program's road (ReadPictureHeader, a ticket of the
//    budget, then the same decode), so the cost of the second header read
//    and of the ticket shows;
//  - five 8000 x 8000 progressive JPEGs (4:4:4, 384 MiB of coefficients
//    each, which libjpeg keeps at any scale) decoded at 1/8 on five threads
//    at once, as the album's thumbnail threads do: bare, and each under a
//    ticket of the process's budget. Time and peak memory.
// The machine may be shared: run with --benchmark_repetitions and compare
// medians; each pair runs interleaved in the same process.
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include "app/album/QXJpegErrors.h"
#include "app/album/QXPictureHeader.h"
#include "bench/BenchMemory.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/QXUtf.h"

namespace {

namespace fs = std::filesystem;

fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("glimmerbox-decode-budget-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// A width x height JPEG of smooth gradients with a little noise, encoded a
// row at a time; progressive ones without chroma subsampling.
fs::path WriteJpeg(const std::string& name, int width, int height, bool progressive) {
    const fs::path path = WorkFolder() / name;
    if (fs::exists(path))
        return path;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    BenchRequire(file != nullptr, "creating a picture");
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    jpeg_stdio_dest(&compressor, file);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 90, TRUE);
    if (progressive) {
        for (int i = 0; i < compressor.num_components; ++i)
            compressor.comp_info[i].h_samp_factor = compressor.comp_info[i].v_samp_factor = 1;
        jpeg_simple_progression(&compressor);
    }
    jpeg_start_compress(&compressor, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    unsigned noise = 1;
    while (compressor.next_scanline < compressor.image_height) {
        const unsigned y = compressor.next_scanline;
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            row[x * 3] = static_cast<JSAMPLE>(x * 255 / width + (noise >> 28));
            row[x * 3 + 1] = static_cast<JSAMPLE>(y * 255 / static_cast<unsigned>(height));
            row[x * 3 + 2] = static_cast<JSAMPLE>(128 + (noise >> 29));
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::fclose(file);
    return path;
}

// The bare decoder: the header, then every row at 1 / `reduction` into one
// buffer. What the program's decoders do on every road.
class BareDecode {
public:
    ~BareDecode() {
        if (m_made)
            jpeg_destroy_decompress(&m_decompressor);
        if (m_file)
            std::fclose(m_file);
    }

    bool Run(const fs::path& path, unsigned reduction) {
        InstallJpegErrorManager(m_errors);
        m_decompressor.err = &m_errors.base;
        if (setjmp(m_errors.jump))
            return false;
        jpeg_create_decompress(&m_decompressor);
        m_made = true;
        m_file = std::fopen(path.c_str(), "rbe");
        if (!m_file)
            return false;
        jpeg_stdio_src(&m_decompressor, m_file);
        if (jpeg_read_header(&m_decompressor, TRUE) != JPEG_HEADER_OK)
            return false;
        m_decompressor.scale_denom = reduction;
        jpeg_start_decompress(&m_decompressor);
        m_pixels.resize(std::size_t(m_decompressor.output_width) * m_decompressor.output_height *
                        m_decompressor.output_components);
        const std::size_t stride =
            std::size_t(m_decompressor.output_width) * m_decompressor.output_components;
        while (m_decompressor.output_scanline < m_decompressor.output_height) {
            JSAMPROW row = m_pixels.data() + stride * m_decompressor.output_scanline;
            jpeg_read_scanlines(&m_decompressor, &row, 1);
        }
        jpeg_finish_decompress(&m_decompressor);
        return true;
    }

private:
    jpeg_decompress_struct m_decompressor{};
    JpegErrorManager m_errors{};
    bool m_made = false;
    std::FILE* m_file = nullptr;
    std::vector<JSAMPLE> m_pixels;
};

// The program's road around the same decode: the size and cost from the
// decoder's header reader, then a ticket of the process's budget for them.
bool BudgetedDecode(const fs::path& path, unsigned reduction) {
    QXPictureHeader header;
    if (!ReadPictureHeader(LQXPath(ToWide(path.string())), header))
        return false;
    const std::uint64_t pixels = std::uint64_t{(header.width + reduction - 1) / reduction} *
                                 ((header.height + reduction - 1) / reduction);
    const QXDecodeTicket ticket(PictureDecodeBytes(header, pixels, 3));
    return ticket.Held() && BareDecode().Run(path, reduction);
}

bool Decode(bool budgeted, const fs::path& path, unsigned reduction) {
    return budgeted ? BudgetedDecode(path, reduction) : BareDecode().Run(path, reduction);
}

// range(0): 0 bare, 1 under the budget.
void BM_DecodePhoto(benchmark::State& state) {
    const bool budgeted = state.range(0) == 1;
    const fs::path photo = WriteJpeg("photo.jpg", 1920, 1080, false);
    for (auto _ : state)
        if (!Decode(budgeted, photo, 1))
            state.SkipWithError("a decode failed");
    state.SetLabel(budgeted ? "budgeted" : "bare libjpeg-turbo");
}

// range(0): 0 bare, 1 under the budget.
void BM_DecodeFiveLargeProgressiveAtOnce(benchmark::State& state) {
    const bool budgeted = state.range(0) == 1;
    const fs::path picture = WriteJpeg("progressive.jpg", 8000, 8000, true);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakMemory();
        const std::uint64_t before = PeakMemory();
        state.ResumeTiming();
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 5; ++i)
            threads.emplace_back([&] {
                if (!Decode(budgeted, picture, 8))
                    ++failed;
            });
        for (std::thread& thread : threads)
            thread.join();
        if (failed)
            state.SkipWithError("a decode failed");
        peak = std::max(peak, static_cast<double>(PeakMemory() - before) / (1 << 20));
    }
    state.counters["peak_MiB_over_start"] = peak;
    state.SetLabel(budgeted ? "budgeted" : "bare libjpeg-turbo");
}

BENCHMARK(BM_DecodePhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFiveLargeProgressiveAtOnce)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
