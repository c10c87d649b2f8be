/*
 * Paints a background image once and lets widgets copy their own part out of it. Render and
 * Refresh decide whether a new image is due, Create replaces the old one, and Paint fills it with
 * the tiled theme picture, or with a colour when LoadFramePicture gives null. PaintFrameBackground
 * then shifts the image so that each widget shows what lies under it in its window. Size and image
 * change together, so a size of 0 x 0 means there is no image.
 */
#include "shell/win/FrameBackgroundDC.h"

#include "shell/win/FrameColor.h"

#include "framework/view/IQXThemeService.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The pixbuf's pixels as a cairo image (premultiplied ARGB); null when the
// image cannot be made.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // The loop below reads one byte a channel in the order red, green, blue, so any other layout
    // is refused here.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || channels < 3)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports a failure through the surface's status and not by a null pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int fromStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* from = gdk_pixbuf_read_pixels(pixbuf);
    unsigned char* to = cairo_image_surface_get_data(surface);
    const int toStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Each side has its own stride, as rows may be padded, so a row's start is computed and
        // not carried over from the row before.
        const guchar* in = from + static_cast<std::ptrdiff_t>(y) * fromStride;
        auto* out = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y) * toStride);
        for (int x = 0; x < width; ++x, in += channels) {
            const std::uint32_t a = alpha ? in[3] : 255;
            // Adding 127 rounds to the nearest value: 201 at alpha 128 is 100.9 and gives 101,
            // where plain division would give 100.
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    // The pixels were written behind cairo's back; it must be told before it draws from them.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The theme's frame picture decoded into an image; null when the theme has
// none or it cannot be read.
cairo_surface_t* LoadFramePicture() {
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok || !theme)
        return nullptr;
    LQXPath file;
    // The JPEG is looked up only when no PNG is found; a PNG that is found but fails to decode
    // does not lead to it.
    if (theme->FindThemeFile(LQXPath(L"/Vantile/frame/FrameBackground.png"), file) != QXResult::Ok &&
        theme->FindThemeFile(LQXPath(L"/Vantile/frame/FrameBackground.jpg"), file) != QXResult::Ok)
        return nullptr;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.GetPath().c_str(), &error);
    if (!pixbuf) {
        g_clear_error(&error);
        return nullptr;
    }
    cairo_surface_t* picture = SurfaceFromPixbuf(pixbuf);
    // The pixels have been copied by now, so the pixbuf can go; the caller owns the returned
    // surface.
    g_object_unref(pixbuf);
    return picture;
}

} // namespace

FrameBackgroundDC& GetFrameBackgroundDC() {
    static FrameBackgroundDC cache;
    return cache;
}

bool FrameBackgroundDC::Create(int width, int height) {
    // The old image goes first, so a failure below leaves no image and a size of 0 x 0.
    Release();
    if (width < 1 || height < 1)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    m_surface = surface;
    m_width = width;
    m_height = height;
    return true;
}

void FrameBackgroundDC::Release() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_width = 0;
    m_height = 0;
}

void FrameBackgroundDC::Render(const QXRect& rect) {
    // Each side grows by itself: an image of 300 x 200 asked for 400 x 50 becomes 400 x 200.
    const int width = std::max(m_width, rect.right - rect.left);
    const int height = std::max(m_height, rect.bottom - rect.top);
    if (width <= m_width && height <= m_height)
        return;
    if (Create(width, height))
        Paint();
}

void FrameBackgroundDC::Refresh(const QXRect& client) {
    (void)Create(1, 1); // a 1 x 1 image can always be made; Render replaces it
    // From 1 x 1 the larger of each side is the client's own, so an image of 400 x 250 can come
    // down to 320 x 240 here.
    Render(client);
    if (m_width == 1 && m_height == 1)
        Paint(); // the window is no larger: paint the small image anew anyway
}

void FrameBackgroundDC::Paint() {
    // Needs an image: callers come here only after Create has succeeded.
    ++m_paintCount;
    cairo_t* cr = cairo_create(m_surface);
    const QXRect target{0, 0, m_width, m_height};
    // A picture that exists but cannot be decoded counts as none: the frame
    // then shows the theme's colour rather than nothing.
    if (cairo_surface_t* picture = LoadFramePicture()) {
        DrawImageTiled(cr, picture, target);
        cairo_surface_destroy(picture);
    } else {
        const FrameRgb colour = GetFrameColor(2, L"frame.background.color");
        cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
}

void DrawImageTiled(cairo_t* cr, cairo_surface_t* picture, const QXRect& rect) {
    if (cairo_image_surface_get_width(picture) < 1 || cairo_image_surface_get_height(picture) < 1 ||
        rect.IsEmpty())
        return;
    cairo_save(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t shift;
    // A pattern's matrix leads from the drawing to the picture, hence the minus signs: with
    // rect.left at 10, x = 10 reads the picture's column 0.
    cairo_matrix_init_translate(&shift, -rect.left, -rect.top);
    cairo_pattern_set_matrix(pattern, &shift);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
    // The context holds its own reference to the pattern until the restore.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

void PaintFrameBackground(const FrameBackgroundDC& cache, GtkWidget* widget, cairo_t* cr,
                          const QXRect& rect) {
    if (!cache.Surface() || !widget || rect.IsEmpty())
        return;
    // For a widget outside a window this gives its topmost ancestor, which need not be a window;
    // hence the check below.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0;
    if (!gtk_widget_is_toplevel(top) ||
        !gtk_widget_translate_coordinates(widget, top, rect.left, rect.top, &x, &y))
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_clip(cr);
    // Places the image's origin at the window's corner: for a widget 40 pixels into the window and
    // rect.left = 5, x is 45 and the origin -40, so column 45 lands at 5.
    cairo_set_source_surface(cr, cache.Surface(), rect.left - x, rect.top - y);
    cairo_paint(cr);
    cairo_restore(cr);
}
