#pragma once

#include "framework/core/LQXPath.h"

#include <opencv2/core/mat.hpp>

// A decoded picture in memory: one OpenCV matrix with 8-bit channels, three
// in blue-green-red order as decoded, or four in red-green-blue-alpha order
// when the loader was asked for that. Always made with make_shared and
// passed around by shared pointer; copies of the matrix share its pixels.
class LQXCVImage {
public:
    // The new matrix header shares the pixels of `image` (no pixel copy).
    explicit LQXCVImage(const cv::Mat& image) : m_image(image) {}

    // Writes the picture in the format of the path's extension (".jpg",
    // ".png", ".bmp"; OpenCV's default JPEG quality). False when nothing is
    // held, the extension has no writer here (".gif" among them) or writing
    // fails; a partly written file may remain.
    bool Save(const LQXPath& path) const;

    cv::Mat m_image;
};
