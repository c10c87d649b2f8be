#include "shell/win/PopupMenuTracking.h"

#include "framework/core/QXBoundedEnd.h"
#include "framework/core/QXUiThread.h"
#include "platform/ModalDialogs.h"
#include "shell/win/HookForMenuToOwnerDrawMenu.h"
#include "shell/win/PopupMenuFromTree.h"

#include <vector>

namespace {

struct Tracking {
    GMainLoop* loop = nullptr;
    int chosen = 0;
    bool closed = false;
    guint quit = 0;
};

void OnItemActivated(GtkMenuItem* item, gpointer data) {
    auto* tracking = static_cast<Tracking*>(data);
    if (const int command = PopupMenuCommandOf(GTK_WIDGET(item)); command != 0)
        tracking->chosen = command;
}

gboolean QuitAfterClose(gpointer data) {
    auto* tracking = static_cast<Tracking*>(data);
    tracking->quit = 0;
    tracking->closed = true;
    g_main_loop_quit(tracking->loop);
    return G_SOURCE_REMOVE;
}

void OnMenuClosed(GtkWidget*, gpointer data) {
    auto* tracking = static_cast<Tracking*>(data);
    if (tracking->closed)
        return;
    // Closed by the program's end (EndModalDialogs), which chooses nothing:
    // the end goes on at once, not after an idle that waits behind the
    // window's redraws and its answers from the X server and the web
    // process, which on a loaded machine take their time.
    if (ModalDialogsEnded()) {
        tracking->closed = true;
        g_main_loop_quit(tracking->loop);
        return;
    }
    if (tracking->quit == 0)
        tracking->quit = g_idle_add(QuitAfterClose, tracking);
}

// Every item of the menu and its submenus that carries a command.
void CollectCommandItems(GtkWidget* menu, std::vector<GtkWidget*>& items) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child; child = child->next) {
        auto* widget = static_cast<GtkWidget*>(child->data);
        if (!GTK_IS_MENU_ITEM(widget))
            continue;
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            CollectCommandItems(submenu, items);
        else if (PopupMenuCommandOf(widget) != 0)
            items.push_back(widget);
    }
    g_list_free(children);
}

// What opened the menu, for the toolkit: the pointer, now. (Menus opened
// from a queued action have no event of their own.)
GdkEvent* MakeTriggerEvent(GdkWindow* window) {
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.send_event = TRUE;
    GdkDisplay* display = gdk_window_get_display(window);
    if (GdkSeat* seat = gdk_display_get_default_seat(display))
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    return event;
}

} // namespace

int TrackPopupMenu(GtkMenu* menu, GdkWindow* window, const PopupMenuPlacement& placement) {
    DebugAssertUiThread("TrackPopupMenu");
    if (!window)
        window = gdk_screen_get_root_window(gdk_screen_get_default());
    if (!menu || !window)
        return 0;
    Tracking tracking;
    tracking.loop = g_main_loop_new(nullptr, FALSE);
    std::vector<GtkWidget*> items;
    CollectCommandItems(GTK_WIDGET(menu), items);
    // Each widget with a handler is held until the handler is gone: the
    // context-menu filters, run as the menu opens, may destroy items.
    std::vector<std::pair<GtkWidget*, gulong>> handlers;
    for (GtkWidget* item : items)
        handlers.emplace_back(GTK_WIDGET(g_object_ref(item)),
                              g_signal_connect(item, "activate", G_CALLBACK(OnItemActivated), &tracking));
    handlers.emplace_back(GTK_WIDGET(g_object_ref(menu)),
                          g_signal_connect(menu, "deactivate", G_CALLBACK(OnMenuClosed), &tracking));
    handlers.emplace_back(GTK_WIDGET(g_object_ref(menu)),
                          g_signal_connect(menu, "hide", G_CALLBACK(OnMenuClosed), &tracking));

    // The rectangle in the window's coordinates.
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    GdkRectangle rect = placement.rect;
    rect.x -= originX;
    rect.y -= originY;
    g_object_set(menu, "anchor-hints", placement.hints, nullptr);
    // The popup hooks draw a modal menu in the program's look from the
    // popup on and put its items back when this scope ends, after the loop.
    ModalPopupMenu modal(menu);
    GdkEvent* trigger = MakeTriggerEvent(window);
    gtk_menu_popup_at_rect(menu, window, &rect, placement.rectAnchor, placement.menuAnchor, trigger);
    gdk_event_free(trigger);

    // Without its grab the toolkit gives up on the menu and never closes it.
    // Once the program ends, a menu is closed as soon as it is open.
    if (gtk_widget_get_visible(GTK_WIDGET(menu)) && !ModalDialogsEnded()) {
        QXEndThreadNote note("a pop-up menu");
        g_main_loop_run(tracking.loop);
    }
    if (gtk_widget_get_visible(GTK_WIDGET(menu)))
        gtk_menu_popdown(menu);
    for (auto& [widget, handler] : handlers) {
        // A destroyed widget has lost its handlers already.
        if (g_signal_handler_is_connected(widget, handler))
            g_signal_handler_disconnect(widget, handler);
        g_object_unref(widget);
    }
    if (tracking.quit != 0)
        g_source_remove(tracking.quit);
    g_main_loop_unref(tracking.loop);
    return tracking.chosen;
}
