/*
 * Runs one bar's GTK widget: creates the container, keeps the children by key, lays them out in a
 * row, decides whether clicks pass through and paints the background. A size change drives the
 * layout: the container's layout callback is Place(), which notes the new size and calls
 * LayoutChildren(); that stores rectangles in m_placed, and Place() reads them back.
 * EraseBackground() serves both the bar's draw handler and, through PaintParentBackground(), its
 * children, so both show one picture. Create() comes before adding toolbar sections, which need
 * the bar's widget as their parent.
 */
#include "shell/win/ApplicationBarWnd.h"

#include "framework/view/IQXThemeService.h"
#include "platform/FillContainer.h"
#include "platform/UiThread.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/ApplicationBarLayout.h"
#include "shell/win/FrameBackgroundDC.h"
#include "shell/win/FrameColor.h"

#include <vector>

namespace {

// The bar a widget stands for, kept on the bar's widget.
constexpr const char* kBarKey = "glimmerbox-application-bar";

} // namespace

ApplicationBarWnd::ApplicationBarWnd(int position) : m_position(position) {}

// The signal handlers and the layout callback hold a bare `this`, so they are removed before the
// widget is destroyed; otherwise its teardown could call into a bar that is going away. The final
// unref gives back the reference taken in Create().
ApplicationBarWnd::~ApplicationBarWnd() {
    // Children first: their widgets leave the bar before it goes.
    for (auto& [key, child] : m_children) {
        if (child->Widget())
            g_signal_handlers_disconnect_by_data(child->Widget(), this);
    }
    m_children.clear();
    if (!m_widget)
        return;
    platform::SetFillLayout(m_widget, nullptr);
    g_signal_handlers_disconnect_by_data(m_widget, this);
    g_object_set_data(G_OBJECT(m_widget), kBarKey, nullptr);
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
}

bool ApplicationBarWnd::Create() {
    platform::AssertUiThread("ApplicationBarWnd::Create");
    if (m_widget)
        return false;
    // Sinking the floating reference gives the bar one of its own, so m_widget stays a valid
    // pointer even if the window around it is destroyed first.
    m_widget = GTK_WIDGET(g_object_ref_sink(platform::NewFillContainer(true)));
    // A gtk_widget_show_all() on a parent skips the bar, so it appears only when the caller shows
    // it.
    gtk_widget_set_no_show_all(m_widget, TRUE);
    gtk_widget_set_app_paintable(m_widget, TRUE);
    // Stored as a plain ApplicationBarWnd pointer, the exact type PaintParentBackground() casts
    // back to, also when the object is of a derived class.
    g_object_set_data(G_OBJECT(m_widget), kBarKey, this);
    platform::SetFillLayout(
        m_widget, [this](GtkWidget* child, const GtkAllocation& area) { return Place(child, area); });
    g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
    // Clicks that reach the bar itself (in full screen, where it lets none
    // through) end there rather than passing on to the main window.
    gtk_widget_add_events(m_widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(m_widget, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*) { return TRUE; }),
                     nullptr);
    g_signal_connect(m_widget, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*) { return TRUE; }), nullptr);
    g_signal_connect_after(m_widget, "realize", G_CALLBACK(OnRealize), this);
    if (OnCreate())
        return true;
    // A failed OnCreate() may have added some children already, so this undoes everything as the
    // destructor does. Clearing m_widget makes IsWindow() false again.
    for (auto& [key, child] : m_children) {
        if (child->Widget())
            g_signal_handlers_disconnect_by_data(child->Widget(), this);
    }
    m_children.clear();
    platform::SetFillLayout(m_widget, nullptr);
    g_signal_handlers_disconnect_by_data(m_widget, this);
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
    m_widget = nullptr;
    return false;
}

// Visibility is not looked at, so a hidden child still holds the bar's height. With a tallest
// child of 48 and a border of 2, the bar wants 48 outside full screen and 50 in it.
int ApplicationBarWnd::GetBarHeight() {
    std::vector<int> heights;
    for (auto& [key, child] : m_children) {
        QXSize size;
        child->GetSize(size);
        heights.push_back(size.height);
    }
    return BarRowHeight(heights, IsFullScreen(), GetThemeInteger(L"frame.border.size"));
}

void ApplicationBarWnd::ApplyThemeSizes() {
    for (auto& [key, child] : m_children)
        child->ApplyThemeSizes();
}

void ApplicationBarWnd::LayoutChildren() {
    std::array<BarChildSlot, 3> slots;
    std::array<ApplicationBarChildWnd*, 3> children{};
    for (int key = 0; key < 3; ++key) {
        auto it = m_children.find(key);
        // A missing or hidden child leaves its slot at the default and its pointer null, so the
        // loop below relies on such a slot not coming back as moved.
        if (it == m_children.end() || !it->second->IsWindowVisible())
            continue;
        QXSize size;
        it->second->GetSize(size);
        slots[key] = {true, size.width, size.height};
        children[key] = it->second.get();
    }
    // Lifts the top bar's row clear of the strip along its bottom edge. In a bar 56 high with a
    // border of 2, a child 48 high starts at 56 - 2 - 48 = 6 instead of 8. The bottom bar's strip
    // lies above its row, so it needs no inset.
    const int inset = m_position == kTop && IsFullScreen() ? GetThemeInteger(L"frame.border.size") : 0;
    const auto placed = LayoutBarRow(m_width, m_height, inset, slots);
    for (int key = 0; key < 3; ++key) {
        if (placed[key].moved)
            MoveChildWidget(children[key]->Widget(), placed[key].rect);
    }
}

void ApplicationBarWnd::MoveChildWidget(GtkWidget* child, const QXRect& rect) {
    if (!child)
        return;
    m_placed[child] = rect;
    // Only records the rectangle; Place() hands it to GTK when the allocation queued here runs.
    gtk_widget_queue_allocate(m_widget);
    gtk_widget_queue_draw(child);
}

bool ApplicationBarWnd::GetChildRect(GtkWidget* child, QXRect& rect) const {
    auto it = m_placed.find(child);
    if (it == m_placed.end())
        return false;
    rect = it->second;
    return true;
}

GtkAllocation ApplicationBarWnd::Place(GtkWidget* child, const GtkAllocation& area) {
    // The size is stored before LayoutChildren() runs because the layout reads it from these
    // members. At an unchanged size the recorded rectangles are used again.
    if (area.width != m_width || area.height != m_height) {
        m_width = area.width;
        m_height = area.height;
        LayoutChildren();
    }
    auto it = m_placed.find(child);
    if (it == m_placed.end())
        return GtkAllocation{area.x, area.y, 0, 0};
    const QXRect& r = it->second;
    return GtkAllocation{area.x + r.left, area.y + r.top, r.right - r.left, r.bottom - r.top};
}

void ApplicationBarWnd::ApplyFullScreenStyle(bool on) {
    m_fullScreenStyle = on;
    if (!m_widget)
        return;
    // Painting the whole bar with this opacity lets the content show through
    // a little, children included.
    gtk_widget_set_opacity(m_widget, on ? kFullScreenAlpha / 255.0 : 1.0);
    ApplyHitTest();
    gtk_widget_queue_draw(m_widget);
}

void ApplicationBarWnd::ApplyHitTest() {
    // The pass-through flag belongs to the GdkWindow, which exists only once the widget is
    // realized. OnRealize() calls this again at that point, so a style set earlier is not lost.
    if (!m_widget || !gtk_widget_get_realized(m_widget))
        return;
    const bool through = !m_fullScreenStyle;
    gdk_window_set_pass_through(gtk_widget_get_window(m_widget), through);
    for (auto& [key, child] : m_children) {
        GtkWidget* widget = child->Widget();
        // A widget without a window of its own reports its parent's, and the flag would then land
        // on the wrong window.
        if (child->IsHitTransparent() && widget && gtk_widget_get_has_window(widget) &&
            gtk_widget_get_realized(widget))
            gdk_window_set_pass_through(gtk_widget_get_window(widget), through);
    }
}

void ApplicationBarWnd::OnRealize(GtkWidget*, gpointer self) {
    static_cast<ApplicationBarWnd*>(self)->ApplyHitTest();
}

bool ApplicationBarWnd::CreateChildToolbar(int key) {
    auto child = std::make_shared<ApplicationBarChildToolbar>();
    // The widget must exist before AddChild(), which connects to its "realize" signal. If the key
    // is taken, the new toolbar is dropped on return.
    return child->Create(m_widget) && AddChild(key, child);
}

bool ApplicationBarWnd::AddChild(int key, std::shared_ptr<ApplicationBarChildWnd> child) {
    if (!child || m_children.count(key))
        return false;
    // A hit-transparent child realized after the bar takes the bar's hit
    // test when it is.
    if (child->Widget())
        g_signal_connect_after(child->Widget(), "realize", G_CALLBACK(OnRealize), this);
    m_children.emplace(key, std::move(child));
    // Covers a child that was realized before it was added, for which the signal above comes too
    // late.
    ApplyHitTest();
    return true;
}

bool ApplicationBarWnd::FindChild(int key, std::shared_ptr<ApplicationBarChildWnd>& child) const {
    auto it = m_children.find(key);
    if (it == m_children.end())
        return false;
    child = it->second;
    return true;
}

void ApplicationBarWnd::SetFrozenBackground(const QXRect& rect) {
    m_frozen = rect;
}

void ApplicationBarWnd::EraseBackground(cairo_t* cr) {
    const QXRect client{0, 0, m_width, m_height};
    FrameBackgroundDC& cache = GetFrameBackgroundDC();
    // The frame paints its background (and grows the cache with it) only
    // where no page covers it: a window that grew while a page covered all
    // of it (full screen entered from a smaller window) leaves the cache
    // smaller than the bars that now span it.
    if (GtkWidget* top = gtk_widget_get_toplevel(m_widget); gtk_widget_is_toplevel(top))
        cache.Render({0, 0, gtk_widget_get_allocated_width(top), gtk_widget_get_allocated_height(top)});
    if (m_frozen.IsEmpty()) {
        PaintFrameBackground(cache, m_widget, cr, client);
    } else if (cache.Surface()) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, m_width, m_height);
        cairo_clip(cr);
        // The offset brings the cache's pixel at the frozen rectangle's corner to the bar's
        // origin: with the corner at (50, 100), bar pixel (10, 12) shows cache pixel (60, 112).
        cairo_set_source_surface(cr, cache.Surface(), -m_frozen.left, -m_frozen.top);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    if (!IsFullScreen())
        return;
    const int border = GetThemeInteger(L"frame.border.size");
    if (border <= 0)
        return;
    const FrameRgb colour = GetFrameColor(3, L"frame.border.color");
    cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
    // For a bar 40 high and a border of 2, the strip starts at y = 38 in the top bar and at y = 0
    // in the bottom one.
    cairo_rectangle(cr, 0, m_position == kTop ? m_height - border : 0, m_width, border);
    cairo_fill(cr);
}

gboolean ApplicationBarWnd::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    static_cast<ApplicationBarWnd*>(self)->EraseBackground(cr);
    return FALSE; // the children draw themselves over it
}

void PaintParentBackground(GtkWidget* child, cairo_t* cr) {
    // Climbs from the parent to the nearest ancestor that carries the bar key, which is how deeper
    // nested children find their bar.
    for (GtkWidget* up = child ? gtk_widget_get_parent(child) : nullptr; up; up = gtk_widget_get_parent(up)) {
        auto* bar = static_cast<ApplicationBarWnd*>(g_object_get_data(G_OBJECT(up), kBarKey));
        if (!bar)
            continue;
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(child, up, 0, 0, &x, &y))
            return;
        cairo_save(cr);
        // Moves the origin to the bar's corner. For a child at (260, 10), the bar's pixel (260,
        // 10) then lands on the child's own top-left.
        cairo_translate(cr, -x, -y);
        bar->EraseBackground(cr);
        cairo_restore(cr);
        return;
    }
}
