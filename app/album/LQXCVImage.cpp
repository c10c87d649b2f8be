#include "app/album/LQXCVImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

bool LQXCVImage::Save(const LQXPath& path) const {
    if (m_image.empty())
        return false;
    try {
        return cv::imwrite(path.GetPath().native(), m_image);
    } catch (const std::exception&) {
        return false; // unknown extension, or the writer failed
    }
}
