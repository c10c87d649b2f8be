#pragma once

#include "app/slideshow/IQXGraphics.h"

#include <opencv2/core/mat.hpp>

#include <cstddef>

// A pixel surface over 8-bit, 4-channel memory that the caller owns and keeps
// alive, unchanged in size, while the surface exists.
class QXCVGraphics : public IQXCVGraphics {
public:
    // Rows of width × 4 bytes.
    QXCVGraphics(int width, int height, void* pixels);
    // Rows `stride` bytes apart.
    QXCVGraphics(int width, int height, void* pixels, std::size_t stride);

    QXResult DrawImage(const std::shared_ptr<LQXCVImage>& image, const QXRect& rect) override;
    QXResult Clear() override;

    const cv::Mat& Matrix() const { return m_image; }
    // DrawImage of `image` into `rect` would write every pixel of the
    // surface (nothing of what it held before would stay).
    bool IsCoveredBy(const LQXCVImage& image, const QXRect& rect) const;

protected:
    QXCVGraphics() = default;
    void Attach(int width, int height, void* pixels, std::size_t stride);
    // Puts the image's block into the surface's block of the same size: a
    // plain copy here; a surface with another pixel layout converts.
    virtual void CopyBlock(const cv::Mat& source, cv::Mat& target);

    cv::Mat m_image;
};
