#include "app/slideshow/win/LQXWinMFCCanvasView.h"

#include "platform/Display.h"

LQXWinMFCCanvasView::LQXWinMFCCanvasView() {
    m_page.SetDrawHandler([this](cairo_t* cr, int width, int height) { Draw(cr, width, height); });
    m_page.SetSizeHandler([this](int width, int height) { Resize(width, height); });
}

LQXWinMFCCanvasView::~LQXWinMFCCanvasView() {
    m_page.SetDrawHandler({});
    m_page.SetSizeHandler({});
}

void LQXWinMFCCanvasView::Resize(int width, int height) {
    // A minimised window (size 0) keeps its drawing context.
    if (width > 0 && height > 0) {
        const QXPixelSize size{width, height};
        if (!m_graphics || m_graphics->Size() != size) {
            auto graphics = std::make_shared<QXWinGraphics>(width, height, platform::ScreenDpi(),
                                                            gtk_widget_get_window(m_page.Widget()));
            if (graphics->IsValid())
                m_graphics = std::move(graphics);
        }
    }
    if (m_onSize)
        m_onSize(width, height);
}

void LQXWinMFCCanvasView::Draw(cairo_t* cr, int width, int height) {
    if (!m_graphics || m_graphics->Size() != QXPixelSize{width, height})
        Resize(width, height);
    if (!m_graphics) {
        // No drawing context (yet): black, as the canvas shows before its
        // first frame, rather than whatever lay there.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        return;
    }
    if (auto canvas = m_canvas.lock())
        (void)canvas->OnDraw(m_graphics); // a canvas that draws nothing leaves the last frame
    m_graphics->Paint(cr);
}
