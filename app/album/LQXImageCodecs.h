#pragma once

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

// OpenCV's picture-file readers and writers, loaded on their first use.
//
// Their library brings about a hundred more with it (GDAL, DICOM, HEIF,
// AV1 and the like), whose loading and symbol binding took more of the
// program's start than anything else; the start reads no picture file
// through them. So the program does not link it: the first call loads it
// (any thread; once per process) and later calls go straight to it. Each
// call behaves as the OpenCV function of the same name, exceptions
// included; when the library cannot be loaded, reading gives an empty
// matrix and writing false, and the first call says once on stderr which
// library it is and why (the loader's own reason).
namespace lqx {

// cv::imread(path, flags).
cv::Mat ReadImageFile(const std::string& path, int flags);
// cv::imwrite(path, image).
bool WriteImageFile(const std::string& path, const cv::Mat& image);
// cv::haveImageWriter(path).
bool HaveImageWriter(const std::string& path);
// cv::imencode(extension, image, out).
bool EncodeImage(const std::string& extension, const cv::Mat& image, std::vector<uchar>& out);

// Whether the library and each of the four functions were found.
bool ImageCodecsLoaded();

} // namespace lqx
