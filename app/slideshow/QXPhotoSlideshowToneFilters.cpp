// The filters that rework saturation and value: HDR, High Contrast, Magazine.
#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qxfilter {

namespace {

using Table = std::array<std::uint8_t, 256>;

// The single-precision 0.95 and 0.8, widened.
constexpr double kHighContrastGamma = 0.949999988079071;
constexpr double kMagazineValueGamma = 0.800000011920929;

// `second` after `first`, then `add` with saturation at 255: one table for
// a chain of table steps.
Table Chain(const Table& first, const Table& second, int add = 0) {
    Table chained{};
    for (int i = 0; i < 256; ++i)
        chained[i] = static_cast<std::uint8_t>(std::min(255, second[first[i]] + add));
    return chained;
}

Table Identity() {
    Table identity{};
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<std::uint8_t>(i);
    return identity;
}

// The colour channels through HSV and back, hue kept, saturation and value
// through their tables; `channels` 3, or 4 with alpha 255. The HSV steps
// read only the first three channels of a four-channel picture.
cv::Mat RetoneInHsv(const cv::Mat& rgba, const Table& saturation, const Table& value, int channels) {
    cv::Mat hsv, table(1, 256, CV_8UC3), out;
    cv::cvtColor(rgba, hsv, cv::COLOR_BGR2HSV);
    for (int i = 0; i < 256; ++i)
        table.at<cv::Vec3b>(i) = cv::Vec3b(static_cast<std::uint8_t>(i), saturation[i], value[i]);
    cv::LUT(hsv, table, hsv);
    cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR, channels);
    return out;
}

// OverlayValue for every base and blend value: row = base, column = blend.
const std::vector<std::uint8_t>& OverlayTable() {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> values(65536);
        for (int base = 0; base < 256; ++base)
            for (int blend = 0; blend < 256; ++blend)
                values[static_cast<std::size_t>(base * 256 + blend)] =
                    static_cast<std::uint8_t>(OverlayValue(base, blend));
        return values;
    }();
    return table;
}

// Blends `blend` over `base` in overlay mode, 70 % blend result and 30 %
// base, on the three colour channels; the base's alpha stays.
void OverlayBlend(cv::Mat& base, const cv::Mat& blend) {
    const std::uint8_t* table = OverlayTable().data();
    for (int y = 0; y < base.rows; ++y) {
        std::uint8_t* b = base.ptr<std::uint8_t>(y);
        const std::uint8_t* d = blend.ptr<std::uint8_t>(y);
        for (int i = 0, n = base.cols * 4; i < n; i += 4)
            for (int k = 0; k < 3; ++k)
                b[i + k] = table[b[i + k] * 256 + d[i + k]];
    }
}

} // namespace

Table GammaTable(double gamma) {
    Table table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(std::pow(i / 255.0, 1.0 / gamma) * 255.0);
    return table;
}

Table SigmoidTable(double gain) {
    Table table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255.0 / (std::exp((i - 128) * gain / -255.0) + 1.0));
    return table;
}

int OverlayValue(int base, int blend) {
    const int o = base < 128 ? (2 * base * blend) / 255 : 2 * (base + blend - (base * blend) / 255) - 255;
    return (70 * o + 30 * base) / 100;
}

cv::Mat HDR(const cv::Mat& rgba) {
    // Saturation: gamma 1.5, the sigmoid of gain 8, plus 20.
    cv::Mat colour = RetoneInHsv(rgba, Chain(GammaTable(1.5), SigmoidTable(8), 20), Identity(), 4);

    // The detail layer: a strong high-pass around 128, shifted one pixel up
    // and left by its anchor, then smoothed keeping edges.
    cv::Mat grey, highPass, smooth, detail;
    cv::cvtColor(rgba, grey, cv::COLOR_BGR2GRAY);
    cv::Mat kernel(5, 5, CV_8S, cv::Scalar(-1));
    kernel.at<std::int8_t>(2, 2) = 24;
    cv::filter2D(grey, highPass, CV_8U, kernel, cv::Point(1, 1), 128, cv::BORDER_REFLECT_101);
    cv::bilateralFilter(highPass, smooth, 0, 128, 3, cv::BORDER_REFLECT_101);
    cv::cvtColor(smooth, detail, cv::COLOR_GRAY2BGRA);

    OverlayBlend(colour, detail);
    return colour;
}

cv::Mat HighContrast(const cv::Mat& rgba) {
    const cv::Mat colour =
        RetoneInHsv(rgba, Chain(GammaTable(kHighContrastGamma), SigmoidTable(8)), Identity(), 3);

    cv::Mat kernel(3, 3, CV_32F, cv::Scalar(-0.11111111f));
    kernel.at<float>(1, 1) = 1.8888888f;
    cv::Mat sharp, blur, result;
    cv::filter2D(colour, sharp, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    cv::GaussianBlur(sharp, blur, cv::Size(0, 0), 3, 0, cv::BORDER_REFLECT_101);
    cv::addWeighted(sharp, 1.5, blur, -0.5, 0, result);
    cv::cvtColor(result, result, cv::COLOR_BGR2BGRA);
    return result;
}

cv::Mat Magazine(const cv::Mat& rgba, float dpi) {
    // Whole multiples of 4; a picture under 4 pixels keeps one.
    const int width = std::max(1, rgba.cols - rgba.cols % 4);
    const int height = std::max(1, rgba.rows - rgba.rows % 4);
    // Saturation: gamma 1.5 plus 40; value: gamma 0.8.
    cv::Mat tone = RetoneInHsv(rgba(cv::Rect(0, 0, width, height)), Chain(GammaTable(1.5), Identity(), 40),
                               GammaTable(kMagazineValueGamma), 4);

    // A c × c dark square every 2c pixels both ways.
    const int dot = MagazineDotSize(dpi);
    for (int y = 0; y < tone.rows; ++y) {
        if (y % (2 * dot) >= dot)
            continue;
        std::uint8_t* p = tone.ptr<std::uint8_t>(y);
        for (int x = 0; x < tone.cols; ++x) {
            if (x % (2 * dot) >= dot)
                continue;
            for (int k = 0; k < 3; ++k)
                p[x * 4 + k] = static_cast<std::uint8_t>(p[x * 4 + k] / 25);
        }
    }
    return tone;
}

} // namespace qxfilter
