#pragma once

#include "app/slideshow/IQXPhotoSlideshowFilter.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>

// The eight slideshow filters, in their registration order, and the steps
// they are made of. Every step takes an 8-bit red-green-blue-alpha matrix
// and returns a new one; OpenCV's colour conversions named after blue-green-
// red are applied to the channels as stored. The steps may throw the image
// library's exceptions; Apply turns those into Failed.

namespace qxfilter {

// The screen's dots per inch as the filters use it: the value the UI thread
// read last, held to 48 ... 480 (96 when the display gives none).
float ScreenDPI();
float ClampDPI(float dpi);
// Magazine's dot: dpi / 96 to the nearest integer, at least 1.
int MagazineDotSize(float dpi);
// Color Halftone's cell: dpi × 6 / 96 in single precision to the nearest
// integer, at least 3 (the dot planes must cover the picture).
int HalftoneCellSize(float dpi);

// The 256-entry tables of the tone filters.
std::array<std::uint8_t, 256> GammaTable(double gamma);
std::array<std::uint8_t, 256> SigmoidTable(double gain);
// One channel of the overlay blend: the new base value.
int OverlayValue(int base, int blend);

cv::Mat Normal(const cv::Mat& rgba);
cv::Mat Grayscale(const cv::Mat& rgba);
cv::Mat Sepia(const cv::Mat& rgba);
cv::Mat HDR(const cv::Mat& rgba);
cv::Mat HighContrast(const cv::Mat& rgba);
// The top-left part cut to whole multiples of 4 pixels (at least 1 pixel).
cv::Mat Magazine(const cv::Mat& rgba, float dpi);
cv::Mat Manga(const cv::Mat& rgba);
cv::Mat ColorHalftone(const cv::Mat& rgba, float dpi);

} // namespace qxfilter

#define QX_DECLARE_SLIDESHOW_FILTER(Class)                                                                   \
    class Class final : public QXPhotoSlideshowFilterBase {                                                  \
    public:                                                                                                  \
        Class();                                                                                             \
        QXResult Apply(const std::shared_ptr<LQXCVImage>& input, std::shared_ptr<LQXCVImage>& out) override; \
    }

// The picture as it is.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterNormal);
// Warm brown tones.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterSepia);
// Shades of grey.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterGray);
// Black, white and hatching with black outlines, like a comic page.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterManga);
// Saturated print look with a grid of dark dots; the screen's DPI sets the dot.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterMagazine);
// Stronger colours with a local-contrast layer blended over them.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterHDR);
// A saturation curve, sharpening and an unsharp mask.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterHighContrast);
// Each colour redrawn as a screen of round dots mixed with the picture; the
// screen's DPI sets the cell.
QX_DECLARE_SLIDESHOW_FILTER(QXPhotoSlideshowFilterColorHalftone);

#undef QX_DECLARE_SLIDESHOW_FILTER
