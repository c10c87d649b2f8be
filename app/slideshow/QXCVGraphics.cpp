#include "app/slideshow/QXCVGraphics.h"

#include "app/album/LQXCVImage.h"

#include <algorithm>
#include <cstring>

QXCVGraphics::QXCVGraphics(int width, int height, void* pixels) {
    Attach(width, height, pixels, static_cast<std::size_t>(std::max(width, 0)) * 4);
}

QXCVGraphics::QXCVGraphics(int width, int height, void* pixels, std::size_t stride) {
    Attach(width, height, pixels, stride);
}

void QXCVGraphics::Attach(int width, int height, void* pixels, std::size_t stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width) * 4) {
        m_image = cv::Mat();
        return;
    }
    m_image = cv::Mat(height, width, CV_8UC4, pixels, stride);
}

QXResult QXCVGraphics::DrawImage(const std::shared_ptr<LQXCVImage>& image, const QXRect& rect) {
    if (m_image.empty())
        return QXResult::NotAvailable;
    if (!image || image->m_image.empty())
        return QXResult::False;
    const cv::Mat& source = image->m_image;
    // Only 8-bit, 4-channel pixels are taken; another layout would be read
    // out of step with the surface (and past the ends of its rows).
    if (source.type() != CV_8UC4)
        return QXResult::InvalidArgument;
    const int dx = m_image.cols - rect.left;
    const int dy = m_image.rows - rect.top;
    if (dx <= 0 || dy <= 0)
        return QXResult::False;
    // A left or top edge before the surface cuts the image there, as the
    // right and bottom edges do.
    const int skipX = std::max(0, -rect.left);
    const int skipY = std::max(0, -rect.top);
    const int rows = std::min({dy, source.rows, rect.bottom - rect.top}) - skipY;
    const int cols = std::min({dx, source.cols, rect.right - rect.left}) - skipX;
    if (rows <= 0 || cols <= 0)
        return QXResult::False;
    cv::Mat target = m_image(cv::Rect(rect.left + skipX, rect.top + skipY, cols, rows));
    CopyBlock(source(cv::Rect(skipX, skipY, cols, rows)), target);
    return QXResult::Ok;
}

bool QXCVGraphics::IsCoveredBy(const LQXCVImage& image, const QXRect& rect) const {
    const cv::Mat& source = image.m_image;
    if (m_image.empty() || source.type() != CV_8UC4 || rect.left > 0 || rect.top > 0)
        return false;
    // The image starts at the rectangle's corner and ends at the nearer of
    // its own edge and the rectangle's.
    const long right =
        static_cast<long>(rect.left) + std::min<long>(source.cols, long(rect.right) - rect.left);
    const long bottom =
        static_cast<long>(rect.top) + std::min<long>(source.rows, long(rect.bottom) - rect.top);
    return right >= m_image.cols && bottom >= m_image.rows;
}

void QXCVGraphics::CopyBlock(const cv::Mat& source, cv::Mat& target) {
    const std::size_t bytes = static_cast<std::size_t>(source.cols) * 4;
    for (int row = 0; row < source.rows; ++row)
        std::memcpy(target.ptr(row), source.ptr(row), bytes);
}

QXResult QXCVGraphics::Clear() {
    if (m_image.empty())
        return QXResult::NotAvailable;
    m_image.setTo(cv::Scalar::all(0));
    return QXResult::Ok;
}
