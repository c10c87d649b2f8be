// One paint of the navigation bar's background (1920 x 64 at the top of a
// 1920 x 1080 frame) over the theme's frame picture: ours copies the bar's
// part out of the frame background cache, painted once; the anchor decodes
// and tiles the picture for every paint, as a painter without the cache
// must.

#include "BenchInterleaved.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/view/QXThemeService.h"
#include "shell/win/FrameBackgroundDC.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr QXRect kFrame{0, 0, 1920, 1080};
constexpr QXRect kBar{0, 0, 1920, 64};

// A theme whose frame picture is the repository's 100 x 50 test tile.
class ThemeWithPicture {
public:
    ThemeWithPicture() {
        std::string pattern = (fs::temp_directory_path() / "qxframebench-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        const fs::path theme = m_folder / "themes/default";
        fs::create_directories(theme / "Vantile/frame");
        std::ofstream(theme / "theme.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Themes/>\n";
        fs::copy_file(fs::path(GLIMMERBOX_BENCH_SOURCE_DIR) / "testdata/frame/tile-100x50.png",
                      theme / "Vantile/frame/FrameBackground.png");
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(m_folder.string(), m_folder.string());
        (void)directories->Initialize(); // over a folder that exists
        (void)manager.RegisterService<IQXDirectoryService>(directories);
        auto themes =
            std::make_shared<QXThemeService>(QXThemeSystem{[] { return 96.0f; }, [] { return false; }});
        (void)manager.RegisterService<IQXThemeService>(themes);
        (void)themes->Initialize(); // the theme folder is there
    }
    ~ThemeWithPicture() {
        (void)GetServiceManager().TerminateAll(); // every service was initialised
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

private:
    fs::path m_folder;
};

void CopyBar(cairo_t* cr, const FrameBackgroundDC& cache) {
    cairo_set_source_surface(cr, cache.Surface(), -kBar.left, -kBar.top);
    cairo_paint(cr);
}

void BM_BarBackgroundFromCache(benchmark::State& state) {
    ThemeWithPicture theme;
    cairo_surface_t* bar = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBar.right, kBar.bottom);
    cairo_t* cr = cairo_create(bar);
    FrameBackgroundDC cache;
    cache.Render(kFrame);
    for (auto _ : state) {
        cache.Render(kFrame); // as the frame asks on every paint: large enough already
        CopyBar(cr, cache);
        cairo_surface_flush(bar);
    }
    benchmark::DoNotOptimize(cache.PaintCount());
    cairo_destroy(cr);
    cairo_surface_destroy(bar);
}
BENCHMARK(BM_BarBackgroundFromCache);

void BM_BarBackgroundRepainted_Anchor(benchmark::State& state) {
    ThemeWithPicture theme;
    cairo_surface_t* bar = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBar.right, kBar.bottom);
    cairo_t* cr = cairo_create(bar);
    for (auto _ : state) {
        FrameBackgroundDC fresh; // decodes and tiles the picture
        fresh.Render(kBar);
        CopyBar(cr, fresh);
        cairo_surface_flush(bar);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(bar);
}
BENCHMARK(BM_BarBackgroundRepainted_Anchor);

} // namespace

int main(int argc, char** argv) {
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
