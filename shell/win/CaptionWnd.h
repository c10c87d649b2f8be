#pragma once

#include "shell/win/ApplicationBarChildWnd.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <pango/pango.h>

#include <string>

// The middle of the navigation bar: the active view's caption, in bold
// type one 24-DIP line high, vertically centred and left aligned, ending in
// an ellipsis at a word break when it is longer than the space. With the
// theme's text shadow on, two shadow copies lie 1 and 2 pixels to the lower
// right. Outside full screen clicks on it go through to the main window, so
// the caption drags the window like a title bar. The bar's background shows
// behind the text. UI thread only.
class CaptionWnd : public ApplicationBarChildWnd {
public:
    CaptionWnd() = default;
    ~CaptionWnd() override;

    // Makes the widget in `parent` and the caption font. False for a null
    // parent or a second call.
    bool Create(GtkWidget* parent);

    // Width 1 (the bar gives the caption all the width between its sides)
    // and the height set by the navigation bar.
    void GetSize(QXSize& size) override;
    bool IsHitTransparent() const override { return true; }
    void SetHeight(int height) { m_height = height; }
    int GetHeight() const { return m_height; }

    // Replaces the caption and repaints.
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_text; }

    // The text as drawn into `width` pixels.
    std::wstring DisplayedText(int width) const;
    // The caption font's line height (ascent plus descent) in pixels.
    int FontCellHeight() const;
    // Draws the caption into `cr` over a `width` x `height` area.
    void Draw(cairo_t* cr, int width, int height) const;

private:
    PangoLayout* MakeLayout() const;
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);

    PangoFontDescription* m_font = nullptr;
    int m_height = 0;
    std::wstring m_text;
};
