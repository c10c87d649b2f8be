// The filters that rework saturation and value: HDR, High Contrast, Magazine.
#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qxfilter {

namespace {

// The single-precision 0.95 and 0.8, widened.
constexpr double kHighContrastGamma = 0.949999988079071;
constexpr double kMagazineValueGamma = 0.800000011920929;

void ApplyTable(const std::array<std::uint8_t, 256>& table, cv::Mat& plane) {
    cv::LUT(plane, cv::Mat(1, 256, CV_8U, const_cast<std::uint8_t*>(table.data())), plane);
}

// Hue, saturation and value planes of the colour channels.
std::vector<cv::Mat> HsvPlanes(const cv::Mat& rgba) {
    cv::Mat colour, hsv;
    cv::cvtColor(rgba, colour, cv::COLOR_BGRA2BGR);
    cv::cvtColor(colour, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> planes;
    cv::split(hsv, planes);
    return planes;
}

// Three colour channels back from hue, saturation and value.
cv::Mat FromHsvPlanes(const std::vector<cv::Mat>& planes) {
    cv::Mat hsv, colour;
    cv::merge(planes, hsv);
    cv::cvtColor(hsv, colour, cv::COLOR_HSV2BGR);
    return colour;
}

cv::Mat WithOpaqueAlpha(const cv::Mat& colour) {
    cv::Mat rgba;
    cv::cvtColor(colour, rgba, cv::COLOR_BGR2BGRA);
    return rgba;
}

// Blends `blend` over `base` in overlay mode, 70 % blend result and 30 %
// base, on the three colour channels; the base's alpha stays.
void OverlayBlend(cv::Mat& base, const cv::Mat& blend) {
    for (int y = 0; y < base.rows; ++y) {
        std::uint8_t* b = base.ptr<std::uint8_t>(y);
        const std::uint8_t* d = blend.ptr<std::uint8_t>(y);
        for (int i = 0, n = base.cols * 4; i < n; i += 4)
            for (int k = 0; k < 3; ++k)
                b[i + k] = static_cast<std::uint8_t>(OverlayValue(b[i + k], d[i + k]));
    }
}

} // namespace

std::array<std::uint8_t, 256> GammaTable(double gamma) {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(std::pow(i / 255.0, 1.0 / gamma) * 255.0);
    return table;
}

std::array<std::uint8_t, 256> SigmoidTable(double gain) {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255.0 / (std::exp((i - 128) * gain / -255.0) + 1.0));
    return table;
}

int OverlayValue(int base, int blend) {
    const int o = base < 128 ? (2 * base * blend) / 255 : 2 * (base + blend - (base * blend) / 255) - 255;
    return (70 * o + 30 * base) / 100;
}

cv::Mat HDR(const cv::Mat& rgba) {
    std::vector<cv::Mat> hsv = HsvPlanes(rgba);
    ApplyTable(GammaTable(1.5), hsv[1]);
    ApplyTable(SigmoidTable(8), hsv[1]);
    cv::add(hsv[1], cv::Scalar(20), hsv[1]);
    cv::Mat colour = WithOpaqueAlpha(FromHsvPlanes(hsv));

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
    std::vector<cv::Mat> hsv = HsvPlanes(rgba);
    ApplyTable(GammaTable(kHighContrastGamma), hsv[1]);
    ApplyTable(SigmoidTable(8), hsv[1]);
    const cv::Mat colour = FromHsvPlanes(hsv);

    cv::Mat kernel(3, 3, CV_32F, cv::Scalar(-0.11111111f));
    kernel.at<float>(1, 1) = 1.8888888f;
    cv::Mat sharp, blur, result;
    cv::filter2D(colour, sharp, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    cv::GaussianBlur(sharp, blur, cv::Size(0, 0), 3, 0, cv::BORDER_REFLECT_101);
    cv::addWeighted(sharp, 1.5, blur, -0.5, 0, result);
    return WithOpaqueAlpha(result);
}

cv::Mat Magazine(const cv::Mat& rgba, float dpi) {
    // Whole multiples of 4; a picture under 4 pixels keeps one.
    const int width = std::max(1, rgba.cols - rgba.cols % 4);
    const int height = std::max(1, rgba.rows - rgba.rows % 4);
    std::vector<cv::Mat> hsv = HsvPlanes(rgba(cv::Rect(0, 0, width, height)));
    ApplyTable(GammaTable(1.5), hsv[1]);
    ApplyTable(GammaTable(kMagazineValueGamma), hsv[2]);
    cv::add(hsv[1], cv::Scalar(40), hsv[1]);
    cv::Mat tone = WithOpaqueAlpha(FromHsvPlanes(hsv));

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
