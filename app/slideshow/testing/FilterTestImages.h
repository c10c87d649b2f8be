/*
 * Builds four-channel, 8-bit pictures whose bytes depend only on the arguments, wraps them for the
 * code under test and compares results byte for byte.
 */
#pragma once

#include "app/album/LQXCVImage.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>

// Small red-green-blue-alpha pictures for the filter and slide tests.
namespace filtertest {

// Every channel a different ramp, alpha included, so that swapped channels
// and a lost alpha show.
inline cv::Mat Gradient(int cols, int rows) {
    // The max(1, ...) divisors keep a picture one pixel wide or high from dividing by zero. Alpha
    // runs from 255 down to 201 (255 - 6 * 9) and starts again every 7 columns.
    cv::Mat image(rows, cols, CV_8UC4);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            image.at<cv::Vec4b>(y, x) =
                cv::Vec4b(static_cast<std::uint8_t>(x * 255 / std::max(1, cols - 1)),
                          static_cast<std::uint8_t>(y * 255 / std::max(1, rows - 1)),
                          static_cast<std::uint8_t>((x + y) * 255 / std::max(1, cols + rows - 2)),
                          static_cast<std::uint8_t>(255 - x % 7 * 9));
    return image;
}

inline cv::Mat Noise(int cols, int rows, std::uint64_t seed) {
    cv::Mat image(rows, cols, CV_8UC4);
    cv::RNG rng(seed);
    // The upper bound is exclusive, so bytes cover 0 to 255.
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

inline cv::Mat Uniform(int cols, int rows, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       std::uint8_t a = 255) {
    return cv::Mat(rows, cols, CV_8UC4, cv::Scalar(r, g, b, a));
}

inline std::shared_ptr<LQXCVImage> Wrap(const cv::Mat& image) {
    return std::make_shared<LQXCVImage>(image);
}

inline bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
    // Size and type are compared first because cv::norm needs matching arrays.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace filtertest
