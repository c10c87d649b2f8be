#pragma once

#include "app/slideshow/IQXGraphics.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <pango/pango.h>

#include <memory>

// The drawing context of the canvas window: Cairo's image surface that the
// window paints. Its pixel surface takes whole red-green-blue-alpha frames and
// converts them into Cairo's layout as it copies them (one vectorised pass);
// text and rectangles are then drawn with Cairo and Pango on top: the
// desktop's UI font at 14 DIP, centred, bottom-aligned and word-wrapped in its
// rectangle.
//
// UI thread only. Held through a shared pointer.
class QXWinGraphics final : public IQXGraphics, public std::enable_shared_from_this<QXWinGraphics> {
public:
    // `dpi` scales DIP sizes to pixels. With `window`, the painted surface is
    // one the window's display takes without a further copy (shared memory
    // on X11); otherwise a plain image in memory.
    QXWinGraphics(int width, int height, float dpi, GdkWindow* window = nullptr);
    ~QXWinGraphics() override;
    QXWinGraphics(const QXWinGraphics&) = delete;
    QXWinGraphics& operator=(const QXWinGraphics&) = delete;

    bool IsValid() const { return m_surface != nullptr; }
    QXPixelSize Size() const { return m_size; }

    QXResult CreateCVGraphics(std::shared_ptr<IQXCVGraphics>& surface) override;
    QXResult BeginDraw() override;
    QXResult EndDraw() override;
    QXResult SetColor(std::uint32_t color, float opacity) override;
    QXResult MeasureText(const std::wstring& text, const QXRect& rect, QXPixelSize& size) override;
    QXResult DrawText(const std::wstring& text, const QXRect& rect) override;
    QXResult FillRect(const QXRect& rect, std::uint32_t color, float opacity) override;

    // The pixel surface of a frame was let go: its pixels changed.
    void SurfaceChanged();
    // Paints the frame at the top-left of `cr`.
    void Paint(cairo_t* cr);

private:
    PangoLayout* NewLayout(const std::wstring& text, int widthPixels);

    QXPixelSize m_size;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_drawing = nullptr; // open between BeginDraw and EndDraw
    PangoFontDescription* m_font = nullptr;
    float m_dpi;
    bool m_hasColor = false;
    double m_color[4] = {1, 1, 1, 1};
};

// The family of the desktop's UI font (GTK's font setting); "Sans" when there
// is none.
std::string DesktopUiFontFamily();
