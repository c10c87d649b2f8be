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
    // Only whole 4-byte pixels are copied; another layout would be read out
    // of step with the surface.
    if (source.elemSize() != 4)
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
    const int left = rect.left + skipX;
    const int top = rect.top + skipY;
    const std::size_t bytes = static_cast<std::size_t>(cols) * 4;
    for (int i = 0; i < rows; ++i)
        std::memcpy(m_image.ptr(top + i) + static_cast<std::size_t>(left) * 4,
                    source.ptr(skipY + i) + skipX * 4, bytes);
    return QXResult::Ok;
}

QXResult QXCVGraphics::Clear() {
    if (m_image.empty())
        return QXResult::NotAvailable;
    m_image.setTo(cv::Scalar::all(0));
    return QXResult::Ok;
}
