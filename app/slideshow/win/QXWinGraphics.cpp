/*
 * Holds one Cairo image surface that two kinds of writer share. A pixel surface from
 * CreateCVGraphics writes whole images straight into its memory, while text and rectangles go
 * through the Cairo context that is open between BeginDraw and EndDraw. Because Cairo does not see
 * direct writes, it is flushed before its memory is handed out and told of the change once the
 * pixel surface is released. Paint then copies the result to a target context. If no surface could
 * be made, m_surface stays null and each operation refuses or does nothing.
 */
#include "app/slideshow/win/QXWinGraphics.h"

#include "app/slideshow/QXCVGraphics.h"
#include "app/slideshow/QXDipScale.h"
#include "framework/core/QXUtf.h"

#include <gtk/gtk.h>
#include <opencv2/imgproc.hpp>
#include <pango/pangocairo.h>

namespace {

constexpr int kTextSizeDips = 14;

// The pixel surface of one frame: the painted surface itself, in Cairo's
// pixel layout, so each image is converted from red-green-blue-alpha on its
// way in (one vectorised pass per frame). Letting it go tells Cairo.
class QXWinCVGraphics final : public QXCVGraphics {
public:
    // The pixels belong to the Cairo surface inside `graphics`, so the shared pointer kept here
    // stops that memory from being freed while frames are still written to it.
    QXWinCVGraphics(std::shared_ptr<QXWinGraphics> graphics, int width, int height, void* pixels,
                    std::size_t stride)
        : m_graphics(std::move(graphics)) {
        Attach(width, height, pixels, stride);
    }
    // The body runs before m_graphics is released, so the call reaches a live object even when
    // this is the last reference to it.
    ~QXWinCVGraphics() override { m_graphics->SurfaceChanged(); }

protected:
    // OpenCV writes into `target` in place only while its size and type already fit the result.
    // Otherwise it allocates a new buffer, and the pixels would miss the Cairo surface.
    void CopyBlock(const cv::Mat& source, cv::Mat& target) override {
        // Cairo's 32-bit pixels are native-endian words: blue, green, red,
        // then the unused byte in memory order on this machine.
        cv::cvtColor(source, target, cv::COLOR_RGBA2BGRA);
    }

private:
    std::shared_ptr<QXWinGraphics> m_graphics;
};

void SetSource(cairo_t* cr, std::uint32_t color, double opacity) {
    // Splits 0xRRGGBB into fractions: 0x3366CC gives 51, 102 and 204, hence 0.2, 0.4 and 0.8.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, opacity);
}

// Every coordinate passes through whole DIPs on its way to the surface.
QXRect SnapToDips(const QXRect& rect, float dpi) {
    // The round trip can move an edge: at 192 dpi pixel 3 is 1.5 DIP, rounds to 2 and comes back
    // as pixel 4. Equal edges move alike, so rectangles that touch still touch.
    const auto snap = [dpi](int pixels) { return DipsToPixels(PixelsToDips(pixels, dpi), dpi); };
    return QXRect{snap(rect.left), snap(rect.top), snap(rect.right), snap(rect.bottom)};
}

} // namespace

std::string DesktopUiFontFamily() {
    std::string family = "Sans";
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return family;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-font-name", &name, nullptr);
    if (name) {
        PangoFontDescription* description = pango_font_description_from_string(name);
        // `found` points into the description, so it must be copied before the description is
        // freed. A setting that names no family leaves "Sans".
        if (const char* found = pango_font_description_get_family(description); found && *found)
            family = found;
        pango_font_description_free(description);
        g_free(name);
    }
    return family;
}

// On failure the members keep their defaults, so callers must ask IsValid before relying on the
// size or the font.
QXWinGraphics::QXWinGraphics(int width, int height, float dpi, GdkWindow* window) : m_dpi(dpi) {
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* surface =
        window ? gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, width, height, 1)
               : nullptr;
    // Only a 32-bit image with the pixel layout the conversion writes will do.
    if (surface && (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
                    cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
                    cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24)) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (!surface)
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Stored only after its status was checked, which is why a non-null m_surface is enough of a
    // test for the other methods.
    m_surface = surface;
    m_size = QXPixelSize{width, height};
    m_font = pango_font_description_new();
    pango_font_description_set_family(m_font, DesktopUiFontFamily().c_str());
    pango_font_description_set_weight(m_font, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(m_font, PANGO_STYLE_NORMAL);
    pango_font_description_set_stretch(m_font, PANGO_STRETCH_NORMAL);
    // An absolute size is in device units and bypasses Pango's own resolution, so the DIP scaling
    // is applied exactly once. At 144 dpi 14 DIPs become 21 pixels.
    pango_font_description_set_absolute_size(m_font, DipsToPixels(kTextSizeDips, m_dpi) * PANGO_SCALE);
}

// m_drawing is still set here if a pass was begun and never ended.
QXWinGraphics::~QXWinGraphics() {
    if (m_drawing)
        cairo_destroy(m_drawing);
    if (m_font)
        pango_font_description_free(m_font);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

// Needs an object owned by a shared pointer, since shared_from_this throws without one.
QXResult QXWinGraphics::CreateCVGraphics(std::shared_ptr<IQXCVGraphics>& surface) {
    if (!m_surface)
        return QXResult::NotAvailable;
    // Drawing that Cairo still holds back must land before the memory is written directly.
    cairo_surface_flush(m_surface);
    surface = std::make_shared<QXWinCVGraphics>(
        shared_from_this(), m_size.width, m_size.height, cairo_image_surface_get_data(m_surface),
        static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface)));
    return QXResult::Ok;
}

void QXWinGraphics::SurfaceChanged() {
    // Makes Cairo drop anything it cached about the old pixels.
    if (m_surface)
        cairo_surface_mark_dirty(m_surface);
}

void QXWinGraphics::Paint(cairo_t* cr) {
    if (!m_surface)
        return;
    cairo_save(cr);
    // SOURCE replaces the target's pixels instead of blending with them. The save and restore keep
    // this operator and the source from leaking into the caller's context.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

QXResult QXWinGraphics::BeginDraw() {
    if (!m_surface)
        return QXResult::NotAvailable;
    // The open pass goes on untouched, so nested begins are not counted and the first EndDraw
    // closes it.
    if (m_drawing)
        return QXResult::False;
    m_drawing = cairo_create(m_surface);
    return QXResult::Ok;
}

QXResult QXWinGraphics::EndDraw() {
    if (!m_drawing)
        return QXResult::False;
    cairo_destroy(m_drawing);
    // Null marks the pass as closed, and the drawing methods test for it.
    m_drawing = nullptr;
    cairo_surface_flush(m_surface);
    return QXResult::Ok;
}

// The colour outlives the pass: nothing resets it, so later passes draw text in it until the next
// call.
QXResult QXWinGraphics::SetColor(std::uint32_t color, float opacity) {
    if (!m_drawing)
        return QXResult::False;
    m_color[0] = ((color >> 16) & 0xFF) / 255.0;
    m_color[1] = ((color >> 8) & 0xFF) / 255.0;
    m_color[2] = (color & 0xFF) / 255.0;
    m_color[3] = opacity;
    m_hasColor = true;
    return QXResult::Ok;
}

// Needs an open pass and a font. The caller owns the layout and must unref it; null means the text
// could not be converted to UTF-8.
PangoLayout* QXWinGraphics::NewLayout(const std::wstring& text, int widthPixels) {
    std::string utf8;
    if (!WideStringToUTF8(text, utf8))
        return nullptr;
    PangoLayout* layout = pango_cairo_create_layout(m_drawing);
    pango_layout_set_font_description(layout, m_font);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    // Pango reads a width of -1 as "do not wrap", so an empty or inverted rectangle is held to at
    // least one pixel.
    pango_layout_set_width(layout, std::max(1, widthPixels) * PANGO_SCALE);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

// Only the rectangle's width matters, as the wrapping limit; its height is ignored. `size` is
// written on success only.
QXResult QXWinGraphics::MeasureText(const std::wstring& text, const QXRect& rect, QXPixelSize& size) {
    if (!m_drawing || !m_font)
        return QXResult::False;
    const int width = DipsToPixels(PixelsToDips(rect.right - rect.left, m_dpi), m_dpi);
    PangoLayout* layout = NewLayout(text, width);
    if (!layout)
        return QXResult::False;
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    size.width = MeasuredPixels(static_cast<double>(logical.width) / PANGO_SCALE, m_dpi);
    size.height = MeasuredPixels(static_cast<double>(logical.height) / PANGO_SCALE, m_dpi);
    return QXResult::Ok;
}

QXResult QXWinGraphics::DrawText(const std::wstring& text, const QXRect& rect) {
    if (!m_drawing || !m_font)
        return QXResult::False;
    // Text drawn before any SetColor is opaque white, and that becomes the current colour.
    if (!m_hasColor && SetColor(0xFFFFFF, 1.0f) != QXResult::Ok)
        return QXResult::False;
    const auto [left, top, right, bottom] = SnapToDips(rect, m_dpi);
    if (right <= left || bottom <= top)
        return QXResult::Ok;
    PangoLayout* layout = NewLayout(text, right - left);
    if (!layout)
        return QXResult::False;
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_save(m_drawing);
    // Text taller than the rectangle loses its top, not its end. With top 80, bottom 100 and a
    // text 50 pixels high, drawing starts at 50 and the clip hides everything above 80.
    cairo_rectangle(m_drawing, left, top, right - left, bottom - top);
    cairo_clip(m_drawing);
    cairo_set_source_rgba(m_drawing, m_color[0], m_color[1], m_color[2], m_color[3]);
    // Bottom-aligned: the last line sits on the rectangle's bottom edge.
    cairo_move_to(m_drawing, left, bottom - textHeight);
    pango_cairo_show_layout(m_drawing, layout);
    cairo_restore(m_drawing);
    g_object_unref(layout);
    return QXResult::Ok;
}

// Uses its own colour and leaves the one set for text alone.
QXResult QXWinGraphics::FillRect(const QXRect& rect, std::uint32_t color, float opacity) {
    if (!m_drawing)
        return QXResult::False;
    const auto [left, top, right, bottom] = SnapToDips(rect, m_dpi);
    cairo_save(m_drawing);
    SetSource(m_drawing, color, opacity);
    cairo_rectangle(m_drawing, left, top, right - left, bottom - top);
    cairo_fill(m_drawing);
    cairo_restore(m_drawing);
    return QXResult::Ok;
}
