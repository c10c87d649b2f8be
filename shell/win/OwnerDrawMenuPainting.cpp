/*
 * Measures and paints GTK menu items with Pango and cairo in the colours, font and insets of a
 * MenuTheme, and loads CSS that takes away the toolkit's own spacing. A widget's label is first
 * read into one string form, '&' before the mnemonic and a tab before the shortcut, then split at
 * the tab; measuring and painting both work from the split text. The size, layout and label-cut
 * arithmetic takes plain values and touches no widget. Widths and places rest on the same
 * constants and insets, so a change to the measure needs a matching change in the layout.
 */
#include "shell/win/OwnerDrawMenuPainting.h"

#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUtf.h"
#include "shell/win/PopupMenuFromTree.h"

#include <pango/pangocairo.h>

#include <cstdio>

namespace {

constexpr int kCheckBoxWidth = 16;
constexpr int kCheckBoxHeight = 15;
constexpr int kUnlabelledHeight = 21;
constexpr int kSeparatorHeight = 21;
// This and the arrow room are in units of 96 DPI and go through ScaleForDPIAt, unlike the pixel
// constants above: at 192 DPI the gap takes 40 pixels.
constexpr int kShortcutGap = 20;
constexpr int kSubmenuArrowRoom = 16;

// Red is in bits 16 to 23 and blue in the lowest byte: 0xe0f7fa gives 224, 247 and 250, each
// divided by 255 for cairo's range of 0 to 1. Higher bits are ignored.
void SetSourceColor(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

std::string ColorText(std::uint32_t rgb) {
    // Room for '#', six digits and the terminating zero. The mask below keeps a set top byte from
    // printing more digits than fit.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
    return text;
}

// One provider serves the whole process, so loading a new theme replaces the earlier style instead
// of adding another provider to the screen. Without a screen the static stays null and the next
// call tries again.
GtkCssProvider* MenuStyleProvider() {
    static GtkCssProvider* provider = nullptr;
    if (!provider) {
        GdkScreen* screen = gdk_screen_get_default();
        if (!screen) {
            return nullptr;
        }
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    return provider;
}

// The first label below `widget` (the widget itself included).
GtkLabel* FindLabel(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) {
        return GTK_LABEL(widget);
    }
    // A null widget ends here too, as the GTK type checks are false for null. GetMenuItemLabel
    // relies on this for an item without a child.
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    GtkLabel* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next) {
        found = FindLabel(GTK_WIDGET(child->data));
    }
    // The list belongs to the caller but its widgets do not: free the list alone. The label
    // returned stays owned by its parent.
    g_list_free(children);
    return found;
}

// Callback for gtk_accel_group_find: the entry sought is the one with this very closure, compared
// by address.
gboolean MatchesAccelClosure(GtkAccelKey*, GClosure* closure, gpointer data) {
    return closure == static_cast<GClosure*>(data) ? TRUE : FALSE;
}

// The accelerator an accelerator label shows, as the desktop writes it.
std::string AcceleratorText(GtkLabel* label) {
    if (!GTK_IS_ACCEL_LABEL(label)) {
        return {};
    }
    guint key = 0;
    GdkModifierType modifiers = static_cast<GdkModifierType>(0);
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
    // An accelerator set directly on the label wins. Without one, the closure the label follows is
    // looked up in its accelerator group, which knows the key.
    if (key == 0) {
        GClosure* closure = nullptr;
        g_object_get(label, "accel-closure", &closure, nullptr);
        if (closure) {
            if (GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure)) {
                if (GtkAccelKey* found = gtk_accel_group_find(group, MatchesAccelClosure, closure)) {
                    key = found->accel_key;
                    modifiers = found->accel_mods;
                }
            }
            // g_object_get handed out a reference of its own. It is dropped after the search,
            // which still compares against the closure.
            g_closure_unref(closure);
        }
    }
    if (key == 0) {
        return {};
    }
    gchar* text = gtk_accelerator_get_label(key, modifiers);
    std::string shortcut = text ? text : "";
    g_free(text);
    return shortcut;
}

// A label's text with its mnemonic marked by '&' and a plain '&' doubled.
std::string MenuMarkedText(GtkLabel* label) {
    // This is the label as it was set, with underscores and markup still in it; gtk_label_get_text
    // would have removed them.
    const char* raw = gtk_label_get_label(label);
    std::string source = raw ? raw : "";
    const bool underline = gtk_label_get_use_underline(label);
    if (gtk_label_get_use_markup(label)) {
        char* text = nullptr;
        // With '_' as the accelerator marker Pango takes the mnemonic underscores out of the text.
        // If the markup does not parse, the source stays as it was, tags included.
        if (pango_parse_markup(source.c_str(), -1, underline ? '_' : 0, nullptr, &text, nullptr, nullptr)) {
            source = text;
            g_free(text);
        }
        // The mnemonic does not survive markup here; the text is shown plain.
        std::string plain;
        // Doubling keeps TakeMnemonic from reading a plain '&' as a marker: a label showing "R&D"
        // becomes "R&&D" here and is drawn as "R&D" again.
        for (const char c : source) {
            plain += c;
            if (c == '&') {
                plain += '&';
            }
        }
        return plain;
    }
    std::string marked;
    // "_Save" becomes "&Save" and "a__b" becomes "a_b"; an underscore at the very end has nothing
    // to mark and is kept. Going byte by byte is sound in UTF-8, where '_' and '&' do not occur
    // inside a longer character.
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '&') {
            marked += "&&";
        } else if (underline && c == '_' && i + 1 < source.size()) {
            ++i;
            if (source[i] == '_') {
                marked += '_';
            } else {
                // For a character of several bytes this is its first byte; the loop copies the
                // rest unchanged, so '&' stands before the whole character.
                marked += '&';
                marked += source[i];
            }
        } else {
            marked += c;
        }
    }
    return marked;
}

// A text in the menu's form: "&&" a plain '&', "&x" x underlined.
struct ShownText {
    std::string utf8;
    int underlineStart = -1; // byte range of the underlined character
    int underlineEnd = -1;
};

// Removes the markers in one pass and notes the first marked character; later ones lose their '&'
// but get no underline. "&Save" gives "Save" with bytes 0 to 1 underlined. A lone '&' at the end
// is shown as it is.
ShownText TakeMnemonic(const std::wstring& text) {
    std::wstring shown;
    int underlined = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != L'&' && underlined < 0) {
                // The position counts in the shown text, not in `text`, because the markers before
                // it are gone there.
                underlined = static_cast<int>(shown.size());
            }
        }
        shown += text[i];
    }
    // The texts come from UTF-8 labels, so they encode whole.
    ShownText result;
    // Pango wants byte offsets in UTF-8, while `underlined` counts wide characters. Encoding the
    // text up to the character and then including it gives both ends: after one three-byte
    // character an underlined 'A' has the range 3 to 4.
    if (underlined >= 0) {
        std::string before;
        std::string with;
        (void)WideStringToUTF8(shown.substr(0, static_cast<std::size_t>(underlined)), before);
        (void)WideStringToUTF8(shown.substr(0, static_cast<std::size_t>(underlined) + 1), with);
        result.underlineStart = static_cast<int>(before.size());
        result.underlineEnd = static_cast<int>(with.size());
    }
    (void)WideStringToUTF8(shown, result.utf8);
    return result;
}

// The caller frees the description. The size is absolute, so Pango takes the theme's height as
// pixels and does not scale it by the font resolution; a height of zero or less counts as 1.
PangoFontDescription* MenuFont(const MenuTheme& theme) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, theme.fontFamily.c_str());
    pango_font_description_set_absolute_size(font, (theme.fontPixelHeight > 0 ? theme.fontPixelHeight : 1) *
                                                       PANGO_SCALE);
    pango_font_description_set_weight(font, theme.fontBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return font;
}

// Builds the layout used for both measuring and drawing, so the two agree on font and text. The
// caller owns the returned reference.
PangoLayout* MenuLayout(GtkWidget* item, const MenuTheme& theme, const std::wstring& text) {
    PangoLayout* layout = gtk_widget_create_pango_layout(item, nullptr);
    PangoFontDescription* font = MenuFont(theme);
    pango_layout_set_font_description(layout, font);
    // The layout has copied the description, so it can go at once.
    pango_font_description_free(font);
    const ShownText shown = TakeMnemonic(text);
    pango_layout_set_text(layout, shown.utf8.c_str(), -1);
    PangoAttrList* attributes = pango_attr_list_new();
    if (shown.underlineStart >= 0) {
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        underline->start_index = static_cast<guint>(shown.underlineStart);
        underline->end_index = static_cast<guint>(shown.underlineEnd);
        // The list takes ownership of the attribute; it is not freed here.
        pango_attr_list_insert(attributes, underline);
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

int TextWidth(GtkWidget* item, const MenuTheme& theme, const std::wstring& text) {
    PangoLayout* layout = MenuLayout(item, theme, text);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// Splits at the first tab: "A\tB\tC" gives "A" and "B\tC". Without a tab `find` gives npos,
// `substr` then takes the whole label and the shortcut is empty.
void SplitAtTab(const std::wstring& label, std::wstring& text, std::wstring& shortcut) {
    const std::size_t tab = label.find(L'\t');
    text = label.substr(0, tab);
    shortcut = tab == std::wstring::npos ? std::wstring() : label.substr(tab + 1);
}

// `x` is the left edge of the text, or its right edge with `alignRight`. The text is centred in
// `height`, and takes the colour already set on `cr`.
void DrawText(cairo_t* cr, GtkWidget* item, const MenuTheme& theme, const std::wstring& text, int x,
              int height, bool alignRight) {
    PangoLayout* layout = MenuLayout(item, theme, text);
    int width = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &width, &textHeight);
    cairo_move_to(cr, alignRight ? x - width : x, (height - textHeight) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Draws in the source colour already set on `cr`, inside the 16 x 15 box at (x, y). The radio dot
// sits at the centre of the box, 8 and 7.5 pixels in.
void DrawCheckMark(cairo_t* cr, int x, int y, bool radio) {
    if (radio) {
        cairo_arc(cr, x + kCheckBoxWidth / 2.0, y + kCheckBoxHeight / 2.0, 3.5, 0, 2 * G_PI);
        cairo_fill(cr);
        return;
    }
    // The pen width, caps and joins are undone by the restore, so they do not reach what is drawn
    // next.
    cairo_save(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x + 3.5, y + 7.5);
    cairo_line_to(cr, x + 6.5, y + 10.5);
    cairo_line_to(cr, x + 12.5, y + 4.0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// `right` is an x position, not a distance. The tip lies 4.5 pixels left of it at half height, and
// both strokes run 4 pixels back from there.
void DrawSubmenuArrow(cairo_t* cr, int right, int height) {
    cairo_save(cr);
    cairo_set_line_width(cr, 1.5);
    const double x = right - 4.5;
    const double middle = height / 2.0;
    cairo_move_to(cr, x - 4, middle - 4);
    cairo_line_to(cr, x, middle);
    cairo_line_to(cr, x - 4, middle + 4);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace

// Each call builds the whole sheet anew and loads it into the shared provider, which drops the
// rules loaded before. It has to run again after a theme change for the CSS to follow.
void UpdateOwnerDrawMenuStyle(const MenuTheme& theme) {
    GtkCssProvider* provider = MenuStyleProvider();
    if (!provider) {
        return;
    }
    // The program paints every item itself: the toolkit keeps no room of its
    // own around them, so the measured sizes are the sizes shown.
    const std::string item = std::string(".") + kOwnerDrawItemStyleClass;
    const std::string menu = std::string(".") + kOwnerDrawMenuStyleClass;
    // The toolkit's accelerator text would widen the whole menu: it is drawn
    // by the program within the measured width. The menu keeps a one-pixel
    // frame in the separator colour around the items.
    const std::string popover = std::string("popover.") + kOwnerDrawPopoverStyleClass;
    // Without a positive pixel height the size is left out, so popovers keep the toolkit's font
    // size, while MenuFont falls back to 1 pixel.
    const std::string font =
        std::string("font-family: \"") + theme.fontFamily +
        "\"; font-weight: " + (theme.fontBold ? "bold" : "normal") +
        (theme.fontPixelHeight > 0 ? "; font-size: " + std::to_string(theme.fontPixelHeight) + "px"
                                   : std::string()) +
        ";";
    const std::string css =
        item + ", " + item + " * { padding: 0; margin: 0; min-width: 0; min-height: 0;" +
        " border-width: 0; box-shadow: none; }\n" + item + " accelerator { font-size: 1px; }\n" + menu +
        " { margin: 0; border-width: 0;" +
        " padding: 1px; background-image: none; background-color: " + ColorText(theme.backgroundColor) +
        "; box-shadow: inset 0 0 0 1px " + ColorText(theme.separatorColor) + "; }\n" +
        // The toolkit's popover menus: the same colours, font and frame.
        popover + " { background-image: none; background-color: " + ColorText(theme.backgroundColor) +
        "; border-color: " + ColorText(theme.separatorColor) +
        "; box-shadow: none; color: " + ColorText(theme.textColor) + "; }\n" + popover +
        " modelbutton { background-image: none;" + " background-color: " + ColorText(theme.backgroundColor) +
        "; color: " + ColorText(theme.textColor) + "; min-height: " + std::to_string(theme.itemHeight) +
        "px; }\n" + popover + " modelbutton, " + popover + " modelbutton label { " + font + " }\n" + popover +
        " modelbutton:hover { background-color: " + ColorText(theme.hoverBackgroundColor) +
        "; color: " + ColorText(theme.hoverTextColor) + "; }\n" + popover + " modelbutton:disabled, " +
        popover + " modelbutton:disabled label { color: " + ColorText(theme.disabledTextColor) + "; }\n" +
        popover + " separator { background-color: " + ColorText(theme.separatorColor) + "; }\n";
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(provider, css.c_str(), -1, &error)) {
        g_error_free(error); // the toolkit's look stays; the items are still measured
    }
}

// The separator is tested first: it has no label either, and would otherwise get the unlabelled
// height even when hidden.
MenuItemSize MeasureMenuItem(const MenuItemContent& content, const MenuTheme& theme, float dpi) {
    if (content.separator) {
        return {0, content.hidden ? 0 : kSeparatorHeight};
    }
    if (!content.hasLabel) {
        return {0, kUnlabelledHeight};
    }
    MenuItemSize size;
    // Text widths are already pixels in the menu font and are not scaled again. With an inset of 8
    // at 192 DPI, a text of 50 and a shortcut of 40, the width is 48 + 50 + 16 + 40 + 40 = 194.
    size.width = ScaleForDPIAt(3 * theme.paddingWidth, dpi) + content.textWidth + kCheckBoxWidth;
    if (content.hasShortcut) {
        size.width += content.shortcutWidth + ScaleForDPIAt(kShortcutGap, dpi);
    }
    if (content.hasSubmenu) {
        size.width += ScaleForDPIAt(kSubmenuArrowRoom, dpi);
    }
    size.height = theme.itemHeight;
    return size;
}

// Left places count from the left edge and the two right ones from the right edge, so no width is
// needed here. With an inset of 8 at 96 DPI and a height of 28, the box is at (8, 6) and the text
// starts at 32.
MenuItemLayout LayOutMenuItem(int height, const MenuTheme& theme, float dpi) {
    const int inset = ScaleForDPIAt(theme.paddingWidth, dpi);
    MenuItemLayout layout;
    layout.checkX = inset;
    layout.checkY = (height - kCheckBoxHeight) / 2;
    layout.textX = 2 * inset + kCheckBoxWidth;
    layout.shortcutRight = inset;
    // The separator takes its insets unscaled, so above 96 DPI its line starts left of the text.
    layout.separatorLeft = kCheckBoxWidth + 2 * theme.paddingWidth;
    layout.separatorRight = theme.paddingWidth;
    return layout;
}

namespace {

// What '.' of the label expressions does not match: a label holding one
// of these is never cut.
bool IsLineBreak(wchar_t c) {
    return c == L'\n' || c == L'\r' || c == L'\u2028' || c == L'\u2029';
}

} // namespace

// Cuts at the last tab first, then at the last mnemonic in parentheses, dropping whatever follows
// it: "Go (&G) on" gives "Go ". The order matters, as a mnemonic inside the shortcut text must not
// be the one found.
std::wstring CutMenuItemLabel(const std::wstring& label) {
    // One pass each, whatever the label's length: labels come from web pages
    // and files.
    for (const wchar_t c : label) {
        if (IsLineBreak(c)) {
            return label;
        }
    }
    std::wstring text = label;
    // Everything before the last tab.
    if (const std::size_t tab = text.rfind(L'\t'); tab != std::wstring::npos) {
        text.resize(tab);
    }
    // Everything before the last "(&" + one character + ")".
    for (std::size_t at = text.size(); at >= 4; --at) {
        const std::size_t open = at - 4;
        if (text[open] == L'(' && text[open + 1] == L'&' && text[open + 3] == L')') {
            text.resize(open);
            break;
        }
    }
    return text;
}

// Gives an empty string for a separator, for anything that is no menu item, and for an item
// without a label.
std::wstring GetMenuItemLabel(GtkWidget* item, bool keepShortcut) {
    if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        return {};
    }
    // The program's own menus keep their menu file's label with its shortcut.
    if (std::wstring own = PopupMenuLabelOf(item); !own.empty()) {
        return keepShortcut ? own : CutMenuItemLabel(own);
    }
    GtkLabel* label = FindLabel(gtk_bin_get_child(GTK_BIN(item)));
    if (!label) {
        return {};
    }
    std::string text = MenuMarkedText(label);
    const std::string shortcut = AcceleratorText(label);
    // A tab already in the text means it brings its own shortcut. A second one would leave the
    // first behind when the label is cut at its last tab.
    if (!shortcut.empty() && text.find('\t') == std::string::npos) {
        text += '\t';
        text += shortcut;
    }
    std::wstring wide;
    // A text that cannot be converted counts as no label, and the item is then measured at the
    // unlabelled height.
    if (!UTF8ToWideString(text, wide)) {
        return {};
    }
    return keepShortcut ? wide : CutMenuItemLabel(wide);
}

// With the theme's shortcut flag off, the label loses its "(&S)" along with the shortcut, since
// both cuts go together.
MenuItemText GetMenuItemText(GtkWidget* item, const MenuTheme& theme) {
    MenuItemText label;
    SplitAtTab(GetMenuItemLabel(item, theme.drawShortcutText), label.text, label.shortcut);
    return label;
}

// Reads the label and passes it on; a separator gets an empty one, as it has none to read.
MenuItemSize MeasureMenuItemWidget(GtkWidget* item, bool hidden, const MenuTheme& theme) {
    return MeasureMenuItemWidget(item, hidden, theme,
                                 GTK_IS_SEPARATOR_MENU_ITEM(item) ? MenuItemText{}
                                                                  : GetMenuItemText(item, theme));
}

MenuItemSize MeasureMenuItemWidget(GtkWidget* item, bool hidden, const MenuTheme& theme,
                                   const MenuItemText& label) {
    MenuItemContent content;
    content.separator = GTK_IS_SEPARATOR_MENU_ITEM(item);
    content.hidden = hidden;
    if (!content.separator) {
        const std::wstring& text = label.text;
        const std::wstring& shortcut = label.shortcut;
        // A shortcut alone counts as a label, so such an item gets the full width and the theme's
        // height.
        content.hasLabel = !text.empty() || !shortcut.empty();
        content.textWidth = TextWidth(item, theme, text);
        content.hasShortcut = !shortcut.empty();
        content.shortcutWidth = content.hasShortcut ? TextWidth(item, theme, shortcut) : 0;
        content.hasSubmenu = GTK_IS_MENU_ITEM(item) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    }
    return MeasureMenuItem(content, theme, GetScreenDPI());
}

// Paints from back to front: background, hover band, mark and arrow, then text. `label` should be
// the one the item was measured with, or the text may not fit its width. The clip and colour set
// here remain on `cr`, so a caller that draws on with it needs its own save and restore.
void PaintMenuItem(GtkWidget* item, cairo_t* cr, bool hidden, const MenuTheme& theme,
                   const MenuItemText& label) {
    const int width = gtk_widget_get_allocated_width(item);
    const int height = gtk_widget_get_allocated_height(item);
    const MenuItemLayout layout = LayOutMenuItem(height, theme, GetScreenDPI());
    // The menu hands its items a context of the whole menu: keep to the item.
    cairo_rectangle(cr, 0, 0, width, height);
    // Clipping also empties the path, so the rectangle does not become part of a later fill.
    cairo_clip(cr);
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        if (hidden || height <= 0) {
            return;
        }
        SetSourceColor(cr, theme.separatorColor);
        // One pixel high at half height: an inset of 8 and an item of 200 x 21 give a line from x
        // 32, 160 wide, at y 10. The menu's own background shows around it, as none is painted for
        // a separator.
        cairo_rectangle(cr, layout.separatorLeft, height / 2,
                        width - layout.separatorRight - layout.separatorLeft, 1);
        cairo_fill(cr);
        return;
    }
    SetSourceColor(cr, theme.backgroundColor);
    cairo_paint(cr);

    std::uint32_t textColor = theme.textColor;
    // Being disabled goes before hovering: a disabled item under the pointer gets neither the
    // hover colour nor the band.
    if (!gtk_widget_is_sensitive(item)) {
        textColor = theme.disabledTextColor;
    } else if (gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT) {
        textColor = theme.hoverTextColor;
        SetSourceColor(cr, theme.hoverBackgroundColor);
        // The band leaves `paddingHeight` pixels of background free above and below it.
        cairo_rectangle(cr, 0, theme.paddingHeight, width, height - 2 * theme.paddingHeight);
        cairo_fill(cr);
    }
    // Set after the band, whose fill changed the source colour. The mark, the arrow and both texts
    // all draw with it.
    SetSourceColor(cr, textColor);

    if (GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) &&
        !gtk_check_menu_item_get_inconsistent(GTK_CHECK_MENU_ITEM(item))) {
        DrawCheckMark(cr, layout.checkX, layout.checkY,
                      gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(item)));
    }
    if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
        DrawSubmenuArrow(cr, width - layout.shortcutRight, height);
    }

    if (!label.text.empty()) {
        DrawText(cr, item, theme, label.text, layout.textX, height, false);
    }
    // The layout's distance from the right becomes an x position here: in an item 200 wide with an
    // inset of 8 the shortcut ends at 192.
    if (!label.shortcut.empty()) {
        DrawText(cr, item, theme, label.shortcut, width - layout.shortcutRight, height, true);
    }
}
