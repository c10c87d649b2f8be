/*
 * Draws a row of equally sized icon buttons in one GTK drawing area and reports clicks on them.
 * Pointer handlers map a position to an index with ButtonAt, keep the result in m_hot and
 * m_pressed and queue a redraw; OnDraw then derives each button's strip frame from those two and
 * the enabled flag. The enabled flags are copies of the listener's answers, refreshed by
 * UpdateButtons on a timer and again before a press is judged. A click is reported on release,
 * through the click handler, when the pointer is still on the button that was pressed.
 */
#include "shell/win/LQXPNGToolbarCtrl.h"

#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXThemeService.h"
#include "platform/WidgetOrigin.h"
#include "shell/win/FrameColor.h"

#include <string>

namespace {

// How often the enabled states are refreshed while the control is shown.
constexpr guint kUpdateIntervalMs = 200;

// The colour the white icon pixels take: the palette's icon role, readable
// on the frame, or the theme's icon colour.
std::uint32_t IconTint() {
    // Read again for each button drawn, so a changed icon colour reaches the cache as a new tint
    // at the next paint.
    return GetFrameForegroundColor(1, L"frame.icon.color");
}

// The strip file to draw `relative` from: on screens above 96 DPI the
// double-size strip when the theme has one, else the plain one (and the
// other way round).
bool FindStrip(IQXThemeService& theme, const LQXPath& relative, float dpi, std::string& file,
               bool& doubleSize) {
    std::wstring text;
    if (!relative.GetString(text))
        return false;
    const bool preferDouble = dpi > 96.0f;
    // At 120 DPI the order is double, then plain; at exactly 96 it is plain, then double. The
    // caller needs doubleSize to halve the frame when placing it.
    for (bool tryDouble : {preferDouble, !preferDouble}) {
        LQXPath found;
        if (theme.FindThemeFile(LQXPath(tryDouble ? DoubleSizeName(text) : text), found) == QXResult::Ok) {
            file = found.GetPath().native();
            doubleSize = tryDouble;
            return true;
        }
    }
    return false;
}

} // namespace

LQXPNGToolbarCtrl::~LQXPNGToolbarCtrl() {
    // The timer holds a raw pointer to this control, so it must not outlive it.
    if (m_updateTimer)
        g_source_remove(m_updateTimer);
    if (m_widget) {
        // Disconnected before the destroy, which unmaps a visible widget: OnMapChanged would
        // otherwise run and remove the same timer a second time.
        g_signal_handlers_disconnect_by_data(m_widget, this);
        gtk_widget_destroy(m_widget);
        g_object_unref(m_widget);
    }
}

bool LQXPNGToolbarCtrl::Create(GtkWidget* parent, int imageWidth, int imageHeight,
                               LQXPNGToolbarListener* listener) {
    DebugAssertUiThread("LQXPNGToolbarCtrl::Create");
    if (!parent || !listener || m_widget || !GTK_IS_CONTAINER(parent))
        return false;
    m_listener = listener;
    m_widget = gtk_drawing_area_new();
    // Takes a reference of its own, so m_widget stays a valid object even if the parent container
    // destroys the widget first. The destructor releases it.
    g_object_ref_sink(m_widget);
    gtk_widget_add_events(m_widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                        GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK |
                                        GDK_ENTER_NOTIFY_MASK);
    // Without this flag GTK does not emit "query-tooltip" for the widget.
    gtk_widget_set_has_tooltip(m_widget, TRUE);
    g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_widget, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_widget, "enter-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_widget, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(m_widget, "button-press-event", G_CALLBACK(OnPress), this);
    g_signal_connect(m_widget, "button-release-event", G_CALLBACK(OnRelease), this);
    g_signal_connect(m_widget, "query-tooltip", G_CALLBACK(OnQueryTooltip), this);
    gtk_container_add(GTK_CONTAINER(parent), m_widget);
    gtk_widget_show(m_widget);
    g_signal_connect(m_widget, "map", G_CALLBACK(OnMapChanged), this);
    g_signal_connect(m_widget, "unmap", G_CALLBACK(OnMapChanged), this);
    if (!SetImageSize(imageWidth, imageHeight))
        return false;
    return true;
}

bool LQXPNGToolbarCtrl::SetImageSize(int width, int height) {
    if (width < 1 || height < 1)
        return false;
    m_imageWidth = width;
    m_imageHeight = height;
    ResizeToButtons();
    return true;
}

bool LQXPNGToolbarCtrl::AddButton(const LQXPath& iconPath, std::uint32_t data) {
    // A new button counts as enabled until the next UpdateButtons asks the listener.
    m_buttons.push_back(Button{iconPath, data, true});
    ResizeToButtons();
    return true;
}

bool LQXPNGToolbarCtrl::RemoveAllButtons() {
    m_buttons.clear();
    // Both indexes refer to the old buttons; kept, they could highlight or click a button added
    // later at the same place.
    m_hot = -1;
    m_pressed = -1;
    ResizeToButtons();
    return true;
}

void LQXPNGToolbarCtrl::ResizeToButtons() {
    if (!m_widget)
        return;
    int width = 0;
    int height = 0;
    GetMaxSize(width, height);
    gtk_widget_set_size_request(m_widget, width, height);
    gtk_widget_queue_draw(m_widget);
}

void LQXPNGToolbarCtrl::GetMaxSize(int& width, int& height) const {
    const int count = GetButtonCount();
    width = count * m_imageWidth;
    // Without buttons both sides are zero, so an empty toolbar requests no space.
    height = count > 0 ? m_imageHeight : 0;
}

bool LQXPNGToolbarCtrl::GetButtonData(int index, std::uint32_t& data) const {
    if (index < 0 || index >= GetButtonCount())
        return false;
    data = m_buttons[index].data;
    return true;
}

bool LQXPNGToolbarCtrl::GetItemRect(int index, LQXIconBox& rect) const {
    if (index < 0 || index >= GetButtonCount())
        return false;
    rect = LQXIconBox{index * m_imageWidth, 0, m_imageWidth, m_imageHeight};
    return true;
}

bool LQXPNGToolbarCtrl::GetItemScreenRect(int index, QXRect& rect) const {
    LQXIconBox item;
    if (!m_widget || !GetItemRect(index, item))
        return false;
    int x = 0;
    int y = 0;
    if (!platform::WidgetScreenOrigin(m_widget, x, y))
        return false;
    // The rectangle holds edges, not a size: with the widget at 100,50 and buttons of 32 x 32,
    // button 2 gives 164, 50, 196, 82. On failure `rect` is left as it was.
    rect = QXRect{x + item.x, y + item.y, x + item.x + item.width, y + item.y + item.height};
    return true;
}

bool LQXPNGToolbarCtrl::IsButtonEnabled(int index) const {
    return index >= 0 && index < GetButtonCount() && m_buttons[index].enabled;
}

unsigned LQXPNGToolbarCtrl::GetItemState(int index, bool& pressed) const {
    pressed = false;
    // Disabled is returned alone, even under the pointer, because SelectStripFrame picks the
    // disabled frame only for exactly that state.
    if (!IsButtonEnabled(index))
        return kStripItemDisabled;
    unsigned state = 0;
    if (index == m_hot)
        state |= kStripItemHot;
    if (index == m_pressed) {
        state |= kStripItemSelected;
        // A held button looks pressed only while the pointer is on it. Then its state is hot plus
        // selected, 0x0041, which is not exactly hot, so `pressed` selects frame 2. With the
        // pointer dragged off, the state is selected alone and frame 0 is drawn.
        pressed = index == m_hot;
    }
    return state;
}

void LQXPNGToolbarCtrl::UpdateButtons() {
    bool changed = false;
    for (Button& button : m_buttons) {
        // Starts as false, so a button is disabled when there is no listener or the listener
        // leaves the value alone. The listener must not add or remove buttons from this call, as
        // the loop holds a reference into m_buttons.
        bool enabled = false;
        if (m_listener)
            m_listener->IsButtonEnabled(button.data, enabled);
        changed = changed || enabled != button.enabled;
        button.enabled = enabled;
    }
    // Redraws only on a real change, so the regular timer calls cause no needless painting.
    if (changed && m_widget)
        gtk_widget_queue_draw(m_widget);
}

int LQXPNGToolbarCtrl::ButtonAt(double x, double y) const {
    // Negative positions are refused before the cast, which truncates toward zero and would put
    // -0.5 on button 0. With buttons 32 wide, x 31.9 is button 0 and x 32 is button 1.
    if (m_imageWidth < 1 || x < 0 || y < 0 || y >= m_imageHeight)
        return -1;
    const int index = static_cast<int>(x) / m_imageWidth;
    return index < GetButtonCount() ? index : -1;
}

void LQXPNGToolbarCtrl::SetHot(int index) {
    if (index == m_hot)
        return;
    m_hot = index;
    gtk_widget_queue_draw(m_widget);
}

void LQXPNGToolbarCtrl::DrawButton(cairo_t* cr, int index) {
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok || !theme)
        return;
    const float dpi = GetScreenDPI();
    std::string file;
    bool doubleSize = false;
    if (!FindStrip(*theme, m_buttons[index].icon, dpi, file, doubleSize))
        return;
    std::wstring themeFolder;
    (void)theme->GetThemeFolder(themeFolder); // always Ok
    LQXPNGStripCache& cache = LQXPNGStripCache::Shared();
    // Must precede the cache lookups below: a changed theme folder empties the cache, and a strip
    // fetched earlier would be destroyed.
    cache.UseTheme(themeFolder);
    int frameWidth = 0;
    int frameHeight = 0;
    if (!cache.GetFrameSize(file, frameWidth, frameHeight))
        return;
    LQXIconBox item;
    (void)GetItemRect(index, item); // the index is in range
    const LQXIconBox box = PlaceStripFrame(item, frameWidth, frameHeight, doubleSize, dpi);
    cairo_surface_t* strip = cache.Get(file, box.width, box.height, IconTint());
    if (!strip)
        return;
    bool pressed = false;
    const unsigned state = GetItemState(index, pressed);
    const int frame = SelectStripFrame(state, pressed);
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    // Shifts the whole strip left so that the wanted frame lands on the box, while the clip hides
    // the others. For a box at x 6, 36 wide, frame 2 puts the strip at -66, and its columns 72 to
    // 107 fall on 6 to 41.
    cairo_set_source_surface(cr, strip, box.x - frame * box.width, box.y);
    cairo_paint(cr);
    cairo_restore(cr);
}

gboolean LQXPNGToolbarCtrl::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* control = static_cast<LQXPNGToolbarCtrl*>(self);
    if (!control->m_listener)
        return FALSE;
    const QXRect rect{0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
    // Unless the listener paints a background, the parent's shows through.
    (void)control->m_listener->DrawBackground(*control, rect, cr);
    // Buttons go over the background in index order; an icon larger than its button hangs over its
    // neighbours, and the later one is on top.
    for (int i = 0; i < control->GetButtonCount(); ++i)
        control->DrawButton(cr, i);
    return FALSE;
}

gboolean LQXPNGToolbarCtrl::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    // Enter and motion events both carry the pointer's x and y first.
    auto* control = static_cast<LQXPNGToolbarCtrl*>(self);
    control->SetHot(control->ButtonAt(event->x, event->y));
    return FALSE;
}

gboolean LQXPNGToolbarCtrl::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
    static_cast<LQXPNGToolbarCtrl*>(self)->SetHot(-1);
    return FALSE;
}

gboolean LQXPNGToolbarCtrl::OnPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* control = static_cast<LQXPNGToolbarCtrl*>(self);
    // A double click also sends a GDK_2BUTTON_PRESS event, which is ignored here; both of its
    // ordinary presses still count.
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS)
        return FALSE;
    // The flags can be a timer interval old, so they are refreshed before the press is accepted.
    control->UpdateButtons();
    const int index = control->ButtonAt(event->x, event->y);
    // Also covers a press beside the buttons, where the index is -1.
    if (!control->IsButtonEnabled(index))
        return TRUE;
    control->m_pressed = index;
    control->m_hot = index;
    gtk_widget_queue_draw(control->m_widget);
    return TRUE;
}

gboolean LQXPNGToolbarCtrl::OnRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* control = static_cast<LQXPNGToolbarCtrl*>(self);
    if (event->button != GDK_BUTTON_PRIMARY || control->m_pressed < 0)
        return FALSE;
    const int pressed = control->m_pressed;
    // Cleared whether or not a click follows, so a press released elsewhere leaves no button held.
    control->m_pressed = -1;
    const int index = control->ButtonAt(event->x, event->y);
    control->m_hot = index;
    gtk_widget_queue_draw(control->m_widget);
    // Releasing on another button, or outside where the index is -1, cancels the click. The
    // enabled flag is checked again because the timer may have changed it while the button was
    // held.
    if (index == pressed && control->IsButtonEnabled(index) && index < kMaxCommandButtons &&
        control->m_onClick)
        control->m_onClick(index); // last: the handler may rebuild the buttons
    return TRUE;
}

gboolean LQXPNGToolbarCtrl::OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip,
                                           gpointer self) {
    auto* control = static_cast<LQXPNGToolbarCtrl*>(self);
    std::uint32_t data = 0;
    // Between or beside buttons ButtonAt gives -1, which GetButtonData refuses, so no tooltip is
    // shown.
    if (!control->m_listener || !control->GetButtonData(control->ButtonAt(x, y), data))
        return FALSE;
    std::wstring text;
    control->m_listener->GetToolTipText(data, text);
    if (text.empty())
        return FALSE;
    gtk_tooltip_set_text(tooltip, ToUTF8(text).c_str());
    return TRUE;
}

gboolean LQXPNGToolbarCtrl::OnUpdateTimer(gpointer self) {
    static_cast<LQXPNGToolbarCtrl*>(self)->UpdateButtons();
    return G_SOURCE_CONTINUE;
}

void LQXPNGToolbarCtrl::OnMapChanged(GtkWidget* widget, gpointer self) {
    // The enabled states are refreshed only while the control is on screen:
    // hidden bars (a slideshow in full screen) cost no wake-ups.
    auto* control = static_cast<LQXPNGToolbarCtrl*>(self);
    const bool mapped = gtk_widget_get_mapped(widget) != FALSE;
    // A nonzero m_updateTimer means the timer is running, which keeps a repeated "map" from
    // starting a second one.
    if (mapped && !control->m_updateTimer) {
        control->m_updateTimer = g_timeout_add(kUpdateIntervalMs, OnUpdateTimer, control);
        // Refreshes at once, so the control does not show old states until the first tick.
        control->UpdateButtons();
    } else if (!mapped && control->m_updateTimer) {
        g_source_remove(control->m_updateTimer);
        // Zeroed so that the next "map" starts a new timer and the destructor does not remove this
        // one again.
        control->m_updateTimer = 0;
    }
}
