/*
 * Finds popup menus from a GLib timeout, which keeps firing while a modal menu runs its own main
 * loop, and hands them to a test's callback. That callback can describe the menu, look up an item
 * by label, choose it or cancel the menu. Describing and searching share one child order, by
 * column and then row, so results don't depend on the order in which the container lists its
 * children.
 */
#include "shell/win/testing/PopupMenuDriver.h"

#include "framework/core/QXUtf.h"
#include "shell/win/PopupMenuFromTree.h"

#include <algorithm>
#include <vector>

namespace shelltest {

namespace {

// Set as object data on a menu that has been acted on. The mark lives as long as the widget, so
// the same widget shown a second time is passed over.
constexpr const char* kActedKey = "glimmerbox-test-acted";

// The menu's children in column order, then row order.
std::vector<GtkWidget*> ChildrenByPlace(GtkMenu* menu) {
    struct Placed {
        guint column, row;
        GtkWidget* widget;
    };
    std::vector<Placed> placed;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child; child = child->next) {
        guint column = 0, row = 0;
        gtk_container_child_get(GTK_CONTAINER(menu), GTK_WIDGET(child->data), "left-attach", &column,
                                "top-attach", &row, nullptr);
        placed.push_back({column, row, GTK_WIDGET(child->data)});
    }
    g_list_free(children);
    // Two entries at the same column and row keep the order the container gave them.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    std::vector<GtkWidget*> widgets;
    for (const Placed& p : placed)
        widgets.push_back(p.widget);
    return widgets;
}

} // namespace

PopupMenuDriver::PopupMenuDriver(std::function<void(GtkMenu*)> act) : m_act(std::move(act)) {
    // The timeout holds a bare `this`, so the driver must stay at its address and the destructor
    // must remove the source before the object goes.
    m_source = g_timeout_add(10, Poll, this);
}

PopupMenuDriver::~PopupMenuDriver() {
    g_source_remove(m_source);
}

gboolean PopupMenuDriver::Poll(gpointer data) {
    auto* self = static_cast<PopupMenuDriver*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkMenu* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next) {
        // GTK puts a popup menu into a toplevel window of its own, so the menu is that window's
        // child. An unmapped one has been built but is not on the screen.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child) ||
            g_object_get_data(G_OBJECT(child), kActedKey))
            continue;
        // GTK attaches a submenu to the item that opens it. A menu attached to another kind of
        // widget, or to none, counts as top-level.
        GtkWidget* attached = gtk_menu_get_attach_widget(GTK_MENU(child));
        if (attached && GTK_IS_MENU_ITEM(attached))
            continue; // a submenu
        found = GTK_MENU(child);
    }
    g_list_free(windows);
    if (found) {
        // Mark and count are set before the callback, which may close the menu; nothing here
        // touches the menu afterwards. The search stops at the first match, so a second open menu
        // waits for the next tick.
        g_object_set_data(G_OBJECT(found), kActedKey, GINT_TO_POINTER(1));
        ++self->m_acted;
        self->m_act(found);
    }
    return G_SOURCE_CONTINUE;
}

// Recurses into submenus with a deeper indent. A checked item with command 12 in column 0, row 2
// reads "[0,2] Zoom #12 checked"; a command of 0 is left out.
std::string DescribePopupMenu(GtkMenu* menu, const std::string& indent) {
    std::string text;
    for (GtkWidget* widget : ChildrenByPlace(menu)) {
        guint column = 0, row = 0;
        gtk_container_child_get(GTK_CONTAINER(menu), widget, "left-attach", &column, "top-attach", &row,
                                nullptr);
        text += indent + "[" + std::to_string(column) + "," + std::to_string(row) + "] ";
        if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
            text += "-\n";
            continue;
        }
        text += ToUTF8(PopupMenuLabelOf(widget));
        if (const int command = PopupMenuCommandOf(widget))
            text += " #" + std::to_string(command);
        if (GTK_IS_CHECK_MENU_ITEM(widget) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)))
            text += " checked";
        if (!gtk_widget_get_sensitive(widget))
            text += " disabled";
        text += "\n";
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            text += DescribePopupMenu(GTK_MENU(submenu), indent + "  ");
    }
    return text;
}

// Searches depth first: an item's own label is compared before its submenu is entered, and the
// first match wins when labels repeat.
GtkWidget* FindPopupMenuItem(GtkMenu* menu, const std::wstring& label) {
    for (GtkWidget* widget : ChildrenByPlace(menu)) {
        if (GTK_IS_MENU_ITEM(widget) && PopupMenuLabelOf(widget) == label)
            return widget;
        if (GTK_IS_MENU_ITEM(widget)) {
            if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
                if (GtkWidget* found = FindPopupMenuItem(GTK_MENU(submenu), label))
                    return found;
            }
        }
    }
    return nullptr;
}

void ChoosePopupMenuItem(GtkMenu* menu, GtkWidget* item) {
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), item, TRUE);
}

void CancelPopupMenu(GtkMenu* menu) {
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
}

} // namespace shelltest
