#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <memory>

class IQXGraphics;

// A view drawn by the program instead of a page.
class IQXCanvas : public IQXObject {
public:
    // Draws one frame with the drawing context of the canvas, on the UI thread.
    virtual QXResult OnDraw(const std::shared_ptr<IQXGraphics>& graphics) = 0;
    // Asks for a repaint; safe from any thread.
    virtual QXResult Invalidate() = 0;
};
