/*
 * Shows one line of bold text in a GTK drawing area, laid out by Pango and painted with cairo.
 * Create attaches the area, connects its draw signal and fits the font to the DPI; SetText stores
 * the text and queues a repaint, and GTK then calls OnDraw, which passes the allocated size on to
 * Draw. Measuring and painting both take their layout from MakeLayout, so the text is cut by the
 * same font that paints it. Before Create has succeeded Draw does nothing, DisplayedText returns
 * the text whole and FontCellHeight gives 0.
 */
#include "shell/win/CaptionWnd.h"

#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXThemeService.h"
#include "shell/win/FrameColor.h"
#include "shell/win/LQXCaptionEllipsis.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>

namespace {

// The caption's line is 24 DIP high at every DPI.
constexpr int kCellHeightDip = 24;

void SetSourceRgb(cairo_t* cr, std::uint32_t rgb) {
    // Cairo takes channels from 0 to 1, so 0xFF8000 becomes 1.0, about 0.502 and 0.0.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The caption's colour: the palette's caption role, readable on the frame,
// or the theme's.
std::uint32_t TextColour() {
    return GetFrameForegroundColor(0, L"frame.text.color");
}

// The line height of a font in pixels.
double CellHeight(PangoContext* context, const PangoFontDescription* font) {
    // The metrics come in Pango units, PANGO_SCALE to a pixel. The height stays fractional because
    // Create divides by it.
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    const double height = static_cast<double>(pango_font_metrics_get_ascent(metrics) +
                                              pango_font_metrics_get_descent(metrics)) /
                          PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    return height;
}

} // namespace

CaptionWnd::~CaptionWnd() {
    // The handler's user data is this object, so it must be disconnected before a widget that
    // lives on can draw again.
    if (Widget())
        g_signal_handlers_disconnect_by_data(Widget(), this);
    if (m_font)
        pango_font_description_free(m_font);
}

bool CaptionWnd::Create(GtkWidget* parent) {
    DebugAssertUiThread("CaptionWnd::Create");
    if (!parent || IsWindow())
        return false;
    GtkWidget* area = gtk_drawing_area_new();
    if (!AttachWidget(parent, area)) {
        // A new widget's reference is floating; sinking makes it an ordinary one, which the unref
        // then drops.
        g_object_ref_sink(area);
        g_object_unref(area);
        return false;
    }
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);

    // The desktop's interface font, bold, sized so that its line is 24 DIP.
    gchar* name = nullptr;
    g_object_get(gtk_widget_get_settings(area), "gtk-font-name", &name, nullptr);
    m_font = pango_font_description_from_string(name ? name : "Sans");
    g_free(name);
    pango_font_description_set_weight(m_font, PANGO_WEIGHT_BOLD);
    const int cell = ScaleForDPI(kCellHeightDip);
    // A first size to measure with. Absolute sizes are not scaled by the resolution again, which
    // ScaleForDPI has already taken into account.
    pango_font_description_set_absolute_size(m_font, cell * PANGO_SCALE);
    PangoContext* context = gtk_widget_get_pango_context(area);
    const double measured = CellHeight(context, m_font);
    // Line height grows about in proportion to size, so one correction is enough: a cell of 24
    // that measures 32 gives 24 * 24 / 32 = 18. A measure of 0 would divide by zero, so the first
    // size stays.
    if (measured > 0)
        pango_font_description_set_absolute_size(m_font, cell * (cell / measured) * PANGO_SCALE);
    return true;
}

void CaptionWnd::GetSize(QXSize& size) {
    size = QXSize{1, m_height};
}

void CaptionWnd::SetText(const std::wstring& text) {
    m_text = text;
    if (Widget())
        gtk_widget_queue_draw(Widget());
}

PangoLayout* CaptionWnd::MakeLayout() const {
    // The caller owns the layout and must unref it.
    PangoLayout* layout = gtk_widget_create_pango_layout(Widget(), nullptr);
    pango_layout_set_font_description(layout, m_font);
    // Keeps a text with line breaks in it on one line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

std::wstring CaptionWnd::DisplayedText(int width) const {
    if (!Widget())
        return m_text;
    PangoLayout* layout = MakeLayout();
    // Measures a candidate text in pixels, reusing one layout, which therefore has to live until
    // the call returns. Pango wants the length in bytes, hence the UTF-8 size.
    const std::wstring shown = EllipsizeAtWord(m_text, width, [layout](const std::wstring& text) {
        const std::string utf8 = ToUTF8(text);
        pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
        int w = 0;
        pango_layout_get_pixel_size(layout, &w, nullptr);
        return w;
    });
    g_object_unref(layout);
    return shown;
}

int CaptionWnd::FontCellHeight() const {
    if (!Widget() || !m_font)
        return 0;
    // Rounded, since the corrected font may measure 23.9, which a plain cast would turn into 23.
    return static_cast<int>(std::lround(CellHeight(gtk_widget_get_pango_context(Widget()), m_font)));
}

void CaptionWnd::Draw(cairo_t* cr, int width, int height) const {
    if (!Widget() || m_text.empty())
        return;
    PangoLayout* layout = MakeLayout();
    const std::string utf8 = ToUTF8(DisplayedText(width));
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, nullptr, &textHeight);
    // A 24-pixel text in a 40-pixel area starts at 8. A text taller than the area gets a negative
    // top, and the clip cuts it at both ends.
    const int top = (height - textHeight) / 2;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    if (GetThemeBoolean(L"frame.text.shadow.enable")) {
        SetSourceRgb(cr, GetThemeColor(L"frame.text.shadow.color"));
        // The shadow copies come first, so that the text painted last covers them where they
        // overlap.
        for (int offset : {1, 2}) {
            cairo_move_to(cr, offset, top + offset);
            pango_cairo_show_layout(cr, layout);
        }
    }
    SetSourceRgb(cr, TextColour());
    cairo_move_to(cr, 0, top);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

gboolean CaptionWnd::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    static_cast<CaptionWnd*>(self)->Draw(cr, gtk_widget_get_allocated_width(widget),
                                         gtk_widget_get_allocated_height(widget));
    // FALSE lets the signal go on to the widget's other draw handlers.
    return FALSE;
}
