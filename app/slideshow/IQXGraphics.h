#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXRect.h"
#include "framework/core/QXResult.h"

#include <cstdint>
#include <memory>
#include <string>

class IQXCVGraphics;
class LQXCVImage;

// A size in physical pixels, width then height.
struct QXPixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const QXPixelSize&) const = default;
};

// The drawing context of one canvas frame: a pixel surface for whole images,
// then text and filled rectangles on top. Coordinates are physical pixels;
// colours 0xRRGGBB with an opacity from 0 to 1. Text operations and FillRect
// work only between BeginDraw and EndDraw.
class IQXGraphics : public IQXObject {
public:
    virtual QXResult CreateCVGraphics(std::shared_ptr<IQXCVGraphics>& surface) = 0;
    virtual QXResult BeginDraw() = 0;
    virtual QXResult EndDraw() = 0;
    virtual QXResult SetColor(std::uint32_t color, float opacity) = 0;
    virtual QXResult MeasureText(const std::wstring& text, const QXRect& rect, QXPixelSize& size) = 0;
    virtual QXResult DrawText(const std::wstring& text, const QXRect& rect) = 0;
    virtual QXResult FillRect(const QXRect& rect, std::uint32_t color, float opacity) = 0;
};

// A surface of 32-bit pixels (red, green, blue, alpha in memory order) that
// whole images are copied into.
class IQXCVGraphics : public IQXObject {
public:
    // Copies the image with its top-left corner at the rectangle's, unscaled,
    // cut to the rectangle and the surface. NotAvailable for a surface without
    // pixels; False when the rectangle lies wholly outside; Ok otherwise.
    virtual QXResult DrawImage(const std::shared_ptr<LQXCVImage>& image, const QXRect& rect) = 0;
    // Every byte 0 (black, transparent); NotAvailable without pixels.
    virtual QXResult Clear() = 0;
};
