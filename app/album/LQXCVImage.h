#pragma once

#include <opencv2/core/mat.hpp>

// A decoded picture in memory: one OpenCV matrix with 8-bit channels, three
// in blue-green-red order as decoded, or four in red-green-blue-alpha order
// when the loader was asked for that. Always made with make_shared and
// passed around by shared pointer; copies of the matrix share its pixels.
class LQXCVImage {
public:
    // The new matrix header shares the pixels of `image` (no pixel copy).
    explicit LQXCVImage(const cv::Mat& image) : m_image(image) {}

    cv::Mat m_image;
};
