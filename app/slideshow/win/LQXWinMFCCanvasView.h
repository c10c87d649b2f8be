#pragma once

#include "app/slideshow/win/QXWinGraphics.h"
#include "framework/view/IQXCanvas.h"
#include "platform/CanvasPage.h"

#include <functional>
#include <memory>

// The canvas window: a page of the main frame that lets its canvas draw a
// frame into the drawing context and paints it. The drawing context follows
// the window's size (none while the size is 0). UI thread only.
class LQXWinMFCCanvasView {
public:
    LQXWinMFCCanvasView();
    ~LQXWinMFCCanvasView();
    LQXWinMFCCanvasView(const LQXWinMFCCanvasView&) = delete;
    LQXWinMFCCanvasView& operator=(const LQXWinMFCCanvasView&) = delete;

    GtkWidget* Widget() const { return m_page.Widget(); }
    platform::CanvasPage& Page() { return m_page; }

    void SetCanvas(std::weak_ptr<IQXCanvas> canvas) { m_canvas = std::move(canvas); }
    // Told the new size of the window on every change.
    void SetSizeHandler(std::function<void(int width, int height)> handler) { m_onSize = std::move(handler); }
    // The drawing context of the current size; empty while there is none.
    const std::shared_ptr<QXWinGraphics>& Graphics() const { return m_graphics; }

    // The window's draw handler: the canvas draws, then the frame is painted.
    void Draw(cairo_t* cr, int width, int height);

private:
    void Resize(int width, int height);

    platform::CanvasPage m_page;
    std::weak_ptr<IQXCanvas> m_canvas;
    std::shared_ptr<QXWinGraphics> m_graphics;
    std::function<void(int, int)> m_onSize;
};
