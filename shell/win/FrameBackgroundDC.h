#pragma once

#include "framework/core/QXRect.h"

#include <cairo.h>
#include <gtk/gtk.h>

// The painted background of the main frame: the theme's frame picture
// ("Vantile/frame/FrameBackground.png", else ".jpg") repeated from the
// top-left corner, or the theme's frame colour when there is no picture (or
// it cannot be read). It is painted once into an image the size of the main
// window's client area; the frame, its bars and their children copy their
// own part out of it. The image grows with the window (it never shrinks) and
// is painted again when the theme or its colours change.
//
// One instance for the process (GetFrameBackgroundDC); UI thread only.
class FrameBackgroundDC {
public:
    FrameBackgroundDC() = default;
    ~FrameBackgroundDC() { Release(); }
    FrameBackgroundDC(const FrameBackgroundDC&) = delete;
    FrameBackgroundDC& operator=(const FrameBackgroundDC&) = delete;

    // Drops the old image and makes an unpainted one of that size. False
    // (and no image) when it cannot be made.
    bool Create(int width, int height);
    // Drops the image; the size becomes 0 x 0.
    void Release();
    // Makes sure the image covers the rectangle's size and is painted:
    // nothing happens when it is already at least that wide and tall;
    // otherwise it is made as large as the larger of each side and painted.
    void Render(const QXRect& rect);
    // Paints the image anew at `client` (the main window's client area),
    // however large it already is.
    void Refresh(const QXRect& client);

    // The image; null while there is none.
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // How many times the image has been painted (it is costly: the picture
    // is decoded and tiled each time).
    int PaintCount() const { return m_paintCount; }

private:
    void Paint();

    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_paintCount = 0;
};

FrameBackgroundDC& GetFrameBackgroundDC();

// Copies into `cr` (drawing on `widget`, origin at the widget's top-left) the
// part of the cache that lies under `rect` of the widget: the rectangle is
// taken to the widget's top-level window and the cache is copied from there.
// Nothing is copied when the cache has no image or the widget is not in a
// window.
void PaintFrameBackground(const FrameBackgroundDC& cache, GtkWidget* widget, cairo_t* cr, const QXRect& rect);

// Paints `picture` repeated at its own size over `rect`, the first copy at
// the rectangle's top-left corner. Nothing for a picture below 1 x 1.
void DrawImageTiled(cairo_t* cr, cairo_surface_t* picture, const QXRect& rect);
