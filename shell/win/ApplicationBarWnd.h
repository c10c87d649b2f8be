#pragma once

#include "framework/core/QXRect.h"
#include "shell/win/ApplicationBarChildWnd.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <map>
#include <memory>

// One bar of the main window: the navigation bar along the top (position 0)
// or the toolbar along the bottom (position 1). It holds up to three child
// windows in one row, keyed 0 (left), 1 (middle) and 2 (right), standing on
// the bar's bottom edge, and paints the frame background behind them so it
// blends with the frame.
//
// In full screen the bar adds a border strip (along the top bar's bottom,
// the bottom bar's top), is drawn slightly see-through over the content,
// and takes every click on it. Outside full screen clicks on its empty parts
// (and on hit-transparent children) go through to the window beneath.
//
// The bar owns its children. UI thread only.
class ApplicationBarWnd {
public:
    static constexpr int kTop = 0;
    static constexpr int kBottom = 1;
    // The bars' opacity in full screen, of 255.
    static constexpr int kFullScreenAlpha = 230;

    explicit ApplicationBarWnd(int position);
    virtual ~ApplicationBarWnd();
    ApplicationBarWnd(const ApplicationBarWnd&) = delete;
    ApplicationBarWnd& operator=(const ApplicationBarWnd&) = delete;

    // Makes the bar's widget (hidden; the caller places and shows it), then
    // lets the bar make its children (OnCreate). False when the bar exists
    // already or a child fails, and then no widget is left.
    bool Create();
    GtkWidget* Widget() const { return m_widget; }
    bool IsWindow() const { return m_widget != nullptr; }
    int GetPosition() const { return m_position; }

    // The height the bar wants in device pixels: its tallest child, plus
    // "frame.border.size" in full screen.
    virtual int GetBarHeight();
    // Places the children for the bar's current size.
    virtual void LayoutChildren();
    // Gives every child the theme's sizes as they are now (the touch mode
    // was switched); the caller lays the bar out again.
    virtual void ApplyThemeSizes();
    // Switches the full-screen look (see above) on or off and repaints.
    virtual void ApplyFullScreenStyle(bool on);
    bool HasFullScreenStyle() const { return m_fullScreenStyle; }

    // A new toolbar section under `key`, with buttons of the theme's
    // toolbar button size. False when it cannot be made or the key is taken.
    bool CreateChildToolbar(int key);
    // False for a null child or a key already taken (the old child stays).
    bool AddChild(int key, std::shared_ptr<ApplicationBarChildWnd> child);
    // True and the child when the key is present; `child` untouched else.
    bool FindChild(int key, std::shared_ptr<ApplicationBarChildWnd>& child) const;

    // While a bar slides it keeps showing the background of its resting
    // place: the rectangle (in main-window client coordinates) whose part of
    // the frame background it copies. Empty when the bar rests.
    void SetFrozenBackground(const QXRect& rect);
    const QXRect& FrozenBackground() const { return m_frozen; }

    // Paints the bar's background into `cr`, whose origin is the bar's
    // top-left corner: the frame background under the bar (or under the
    // frozen rectangle), and in full screen the border strip.
    void EraseBackground(cairo_t* cr);

    // Where the last layout put a child's widget, in bar coordinates; false
    // when the layout has not placed it.
    bool GetChildRect(GtkWidget* child, QXRect& rect) const;

protected:
    // Makes the bar's children; false fails the creation.
    virtual bool OnCreate() { return true; }
    // The bar's size in device pixels (0 x 0 before it was placed).
    int ClientWidth() const { return m_width; }
    int ClientHeight() const { return m_height; }
    // Places a widget of the bar at `rect` (bar coordinates) at the next
    // allocation.
    void MoveChildWidget(GtkWidget* child, const QXRect& rect);

private:
    GtkAllocation Place(GtkWidget* child, const GtkAllocation& area);
    void ApplyHitTest();
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static void OnRealize(GtkWidget* widget, gpointer self);

    int m_position;
    std::map<int, std::shared_ptr<ApplicationBarChildWnd>> m_children;
    QXRect m_frozen;
    GtkWidget* m_widget = nullptr;
    bool m_fullScreenStyle = false;
    int m_width = 0;
    int m_height = 0;
    std::map<GtkWidget*, QXRect> m_placed;
};

// Paints, into a bar child's `cr` (origin at the child's top-left), the
// background of the bar it stands in at the child's place, so the child
// shows the same background as the bar around it. Nested children may call
// it too. Nothing when `child` is not inside a bar.
void PaintParentBackground(GtkWidget* child, cairo_t* cr);
