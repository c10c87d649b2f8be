// The filters that change each pixel on its own.
#include "app/slideshow/QXPhotoSlideshowFilters.h"

#include <cstdint>

namespace qxfilter {

namespace {

// The grey weights; Grayscale and Sepia put the outer two on opposite
// channels. Sums are single precision, left to right.
constexpr float kGreen = 0.586611f;
constexpr float kMajor = 0.298912f;
constexpr float kMinor = 0.114478f;

template <typename PixelStep> cv::Mat EachPixel(const cv::Mat& rgba, PixelStep step) {
    cv::Mat copy = rgba.clone();
    for (int y = 0; y < copy.rows; ++y) {
        std::uint8_t* p = copy.ptr<std::uint8_t>(y);
        for (int x = 0; x < copy.cols; ++x, p += 4)
            step(p);
    }
    return copy;
}

} // namespace

cv::Mat Normal(const cv::Mat& rgba) {
    return rgba.clone();
}

cv::Mat Grayscale(const cv::Mat& rgba) {
    return EachPixel(rgba, [](std::uint8_t* p) {
        const float g = kGreen * p[1] + kMajor * p[2] + kMinor * p[0];
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(g);
    });
}

cv::Mat Sepia(const cv::Mat& rgba) {
    return EachPixel(rgba, [](std::uint8_t* p) {
        const double l = kGreen * p[1] + kMajor * p[0] + kMinor * p[2];
        p[0] = static_cast<std::uint8_t>(l * 0.9);
        p[1] = static_cast<std::uint8_t>(l * 0.7);
        p[2] = static_cast<std::uint8_t>(l * 0.4);
    });
}

} // namespace qxfilter
