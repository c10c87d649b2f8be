// One paint of a toolbar of three buttons, drawn from the shipped icon
// strips at 144 DPI: ours copies each button's frame out of the strip
// cache, the anchor reads, scales and tints the strip file on every paint,
// as a control without a cache must.

#include "BenchInterleaved.h"

#include "shell/win/LQXPNGStrip.h"

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

const std::array<std::string, 3> kStrips = {
    std::string(GLIMMERBOX_BENCH_SOURCE_DIR) +
        "/resources/themes/default/Glimmerbox/actions/StartPhotoSlideshow@2x.png",
    std::string(GLIMMERBOX_BENCH_SOURCE_DIR) + "/resources/themes/default/Vantile/actions/RefreshView@2x.png",
    std::string(GLIMMERBOX_BENCH_SOURCE_DIR) + "/resources/themes/default/Vantile/actions/ShowMenu@2x.png"};
constexpr int kButton = 48; // 32 DIP at 144 DPI
constexpr std::uint32_t kTint = 0x00BCD4;

void Paint(cairo_t* cr, cairo_surface_t* strip, int button, int frame) {
    cairo_save(cr);
    cairo_rectangle(cr, button * kButton, 0, kButton, kButton);
    cairo_clip(cr);
    cairo_set_source_surface(cr, strip, button * kButton - frame * kButton, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void BM_ToolbarPaintFromCache(benchmark::State& state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * kButton, kButton);
    cairo_t* cr = cairo_create(target);
    LQXPNGStripCache cache;
    for (auto _ : state) {
        for (int button = 0; button < 3; ++button) {
            cairo_surface_t* strip = cache.Get(kStrips[button], kButton, kButton, kTint);
            if (!strip) {
                state.SkipWithError("strip missing");
                break;
            }
            Paint(cr, strip, button, button % 4);
        }
        cairo_surface_flush(target);
    }
    benchmark::DoNotOptimize(cache.DecodeCount());
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_ToolbarPaintFromCache);

void BM_ToolbarPaintFromFile_Anchor(benchmark::State& state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * kButton, kButton);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        for (int button = 0; button < 3; ++button) {
            // A fresh cache per paint: read the file, scale and tint it.
            LQXPNGStripCache uncached;
            cairo_surface_t* strip = uncached.Get(kStrips[button], kButton, kButton, kTint);
            if (!strip) {
                state.SkipWithError("strip missing");
                break;
            }
            Paint(cr, strip, button, button % 4);
        }
        cairo_surface_flush(target);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_ToolbarPaintFromFile_Anchor);

} // namespace

int main(int argc, char** argv) {
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
