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

// Alpha 0 where the three colour channels all equal `clear`, 255 elsewhere.
void MarkCover(cv::Mat& layer, std::uint8_t clear) {
    for (int y = 0; y < layer.rows; ++y) {
        std::uint8_t* p = layer.ptr<std::uint8_t>(y);
        for (int x = 0; x < layer.cols; ++x, p += 4)
            p[3] = (p[0] == clear && p[1] == clear && p[2] == clear) ? 0 : 255;
    }
}

// Posterised tones: black below 70, white from 120, mid tones left clear for
// the hatching.
cv::Mat MakeMangaToneLayer(const cv::Mat& rgba) {
    cv::Mat grey, layer;
    cv::cvtColor(rgba, grey, cv::COLOR_BGRA2GRAY);
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<std::uint8_t>(i) = i < 70 ? 0 : i < 120 ? 100 : 255;
    cv::LUT(grey, table, grey);
    cv::cvtColor(grey, layer, cv::COLOR_GRAY2BGRA);
    MarkCover(layer, 100);
    return layer;
}

// Black outlines where the picture has edges, clear elsewhere.
cv::Mat MakeMangaEdgeLayer(const cv::Mat& rgba) {
    cv::Mat grey, blurred, edges, layer;
    cv::cvtColor(rgba, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, blurred, cv::Size(3, 3), 0, 0, cv::BORDER_REFLECT_101);
    cv::Canny(blurred, edges, 20, 120, 3, false);
    cv::bitwise_not(edges, edges);
    cv::cvtColor(edges, layer, cv::COLOR_GRAY2BGRA);
    MarkCover(layer, 255);
    return layer;
}

// Copies the colour of every covering pixel of `layer` onto `page`.
void Paste(cv::Mat& page, const cv::Mat& layer) {
    for (int y = 0; y < page.rows; ++y) {
        std::uint8_t* p = page.ptr<std::uint8_t>(y);
        const std::uint8_t* l = layer.ptr<std::uint8_t>(y);
        for (int i = 0, n = page.cols * 4; i < n; i += 4)
            if (l[i + 3] != 0) {
                p[i] = l[i];
                p[i + 1] = l[i + 1];
                p[i + 2] = l[i + 2];
            }
    }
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

// A white, clear page with black hatching at 45 degrees, top right to
// bottom left, every 4 pixels.
cv::Mat HatchedPage(int rows, int cols) {
    cv::Mat page(rows, cols, CV_8UC4);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* p = page.ptr<std::uint8_t>(y);
        for (int x = 0; x < cols; ++x, p += 4) {
            p[0] = p[1] = p[2] = 255;
            p[3] = 0;
        }
    }
    for (int x = 0; x < rows + cols; x += 4)
        cv::line(page, cv::Point(x, 0), cv::Point(x - rows, rows), cv::Scalar(0, 0, 0, 0), 1, cv::LINE_8, 0);
    return page;
}

} // namespace

cv::Mat Manga(const cv::Mat& rgba) {
    const int rows = rgba.rows, cols = rgba.cols;
    cv::Mat tone, edges, page;
    RunSideBySide({[&] { tone = MakeMangaToneLayer(rgba); }, [&] { edges = MakeMangaEdgeLayer(rgba); },
                   [&] { page = HatchedPage(rows, cols); }});
    Paste(page, tone);
    Paste(page, edges);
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
