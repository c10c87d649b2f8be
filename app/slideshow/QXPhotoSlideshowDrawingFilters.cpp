// The filters that redraw the picture as a print: Manga and Color Halftone.
#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include "app/slideshow/QXHalftoneDots.h"
#include "app/slideshow/QXSideBySide.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace qxfilter {

namespace {

// Black outlines where the picture has edges: 255 on an edge, 0 elsewhere.
cv::Mat MangaEdges(const cv::Mat& grey) {
    cv::Mat blurred, edges;
    cv::GaussianBlur(grey, blurred, cv::Size(3, 3), 0, 0, cv::BORDER_REFLECT_101);
    cv::Canny(blurred, edges, 20, 120, 3, false);
    return edges;
}

// One screen of Color Halftone: for every whole cell of the grid, a dot as
// large and as bright as the cell's mean of channel `k`, offset by k half
// cells.
void DrawScreen(const cv::Mat& rgba, int k, int width, int height, int cell, cv::Mat& screen) {
    const int half = cell / 2;
    std::vector<int> columnSums(static_cast<std::size_t>(width));
    for (int y = 0; y + cell <= height; y += cell) {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int row = y; row < y + cell; ++row) {
            const std::uint8_t* p = rgba.ptr<std::uint8_t>(row) + k;
            for (int x = 0; x < width; ++x)
                columnSums[static_cast<std::size_t>(x)] += p[x * 4];
        }
        for (int x = 0; x + cell <= width; x += cell) {
            int sum = 0;
            for (int i = x; i < x + cell; ++i)
                sum += columnSums[static_cast<std::size_t>(i)];
            const int mean = sum / (cell * cell);
            const float scaled = static_cast<float>(mean * cell) / 255.0f;
            const int radius = std::max(1, static_cast<int>(scaled * 0.8));
            const int value = std::min(255, static_cast<int>(static_cast<float>(mean) * 1.5f));
            try {
                DrawHalftoneDot(screen, x + k * half, y + k * half, radius, value);
            } catch (const cv::Exception&) {
                // One dot that cannot be drawn leaves its cell empty.
            }
        }
    }
}

} // namespace

// The page is drawn in layers: white paper with black hatching at 45 degrees
// (top right to bottom left, every 4 pixels: where x + y is a multiple of
// 4), then the posterised tones over it (grey below 70 black, from 120
// white, the mid tones leaving the hatching), then black outlines where the
// picture has edges. Every pixel of the page is clear (alpha 0). The layers
// are read from the grey picture and its edges in one pass, band by band on
// the image library's worker threads; the edges are found first (the only
// step that needs neighbours), by the library's own parallel steps.
cv::Mat Manga(const cv::Mat& rgba) {
    const int rows = rgba.rows, cols = rgba.cols;
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_BGRA2GRAY);
    const cv::Mat edges = MangaEdges(grey);
    cv::Mat page(rows, cols, CV_8UC4);
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& band) {
        for (int y = band.start; y < band.end; ++y) {
            const std::uint8_t* g = grey.ptr<std::uint8_t>(y);
            const std::uint8_t* e = edges.ptr<std::uint8_t>(y);
            std::uint32_t* p = page.ptr<std::uint32_t>(y);
            for (int x = 0; x < cols; ++x) {
                bool white;
                if (e[x] != 0 || g[x] < 70)
                    white = false;
                else if (g[x] >= 120)
                    white = true;
                else
                    white = (x + y) % 4 != 0;
                // Red, green and blue white or black; alpha 0.
                p[x] = white ? 0x00FFFFFFu : 0u;
            }
        }
    });
    return page;
}

cv::Mat ColorHalftone(const cv::Mat& rgba, float dpi) {
    // The grid covers whole multiples of 4 pixels (at least 1).
    const int width = std::max(1, rgba.cols - rgba.cols % 4);
    const int height = std::max(1, rgba.rows - rgba.rows % 4);
    const int cell = HalftoneCellSize(dpi);
    std::vector<cv::Mat> screens(3);
    for (cv::Mat& screen : screens)
        screen = cv::Mat::zeros(height + cell, width + cell, CV_8U);
    // Each screen is drawn cell by cell, rows of cells top to bottom, from
    // its own channel; the screens never touch each other, so they are drawn
    // side by side.
    RunSideBySide({[&] { DrawScreen(rgba, 0, width, height, cell, screens[0]); },
                   [&] { DrawScreen(rgba, 1, width, height, cell, screens[1]); },
                   [&] { DrawScreen(rgba, 2, width, height, cell, screens[2]); }});

    cv::Mat merged, photo, mix, result;
    cv::merge(screens, merged);
    cv::cvtColor(rgba, photo, cv::COLOR_BGRA2BGR);
    cv::addWeighted(merged(cv::Rect(0, 0, rgba.cols, rgba.rows)), 0.4, photo, 0.6, 0, mix);
    cv::cvtColor(mix, result, cv::COLOR_BGR2BGRA);
    return result;
}

} // namespace qxfilter
