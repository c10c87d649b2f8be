#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace shelltest {

// Acts on popup menus while a modal menu waits in its own main loop: every
// 10 ms it looks for a shown top-level GtkMenu (one not opened from another
// menu) that it has not acted on yet, and calls `act` with it once. Lives
// for a test; the polling stops with it.
class PopupMenuDriver {
public:
    explicit PopupMenuDriver(std::function<void(GtkMenu*)> act);
    ~PopupMenuDriver();
    PopupMenuDriver(const PopupMenuDriver&) = delete;
    PopupMenuDriver& operator=(const PopupMenuDriver&) = delete;

    // How many menus it has acted on.
    int Acted() const { return m_acted; }

private:
    static gboolean Poll(gpointer self);

    std::function<void(GtkMenu*)> m_act;
    guint m_source = 0;
    int m_acted = 0;
};

// A shown menu as text, one entry per line in column order: "[c,r] " and
// the label as the menu file gave it, then " #<command>" for an item with a
// command, " checked", " disabled"; a separator is "[c,r] -", a submenu's
// entries follow its holder indented by two spaces.
std::string DescribePopupMenu(GtkMenu* menu, const std::string& indent = "");

// The menu item whose label (as the menu file gave it) is `label`, in the
// menu or its submenus; null when none.
GtkWidget* FindPopupMenuItem(GtkMenu* menu, const std::wstring& label);

// Chooses a top-level item as a click would: the toolkit closes the menu,
// then activates the item.
void ChoosePopupMenuItem(GtkMenu* menu, GtkWidget* item);

// Closes the menu with nothing chosen, as Escape would.
void CancelPopupMenu(GtkMenu* menu);

} // namespace shelltest
