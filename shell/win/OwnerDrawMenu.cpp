/*
 * Turns the items of a GtkMenu into program-drawn ones for one showing and puts them back
 * afterwards. Switching first filters the menu, then plans a grid from the separators, the menu's
 * own column breaks and the monitor's height, and then converts item by item. What painting needs
 * hangs on the item itself as object data, which also marks it as taken; what undoing needs is
 * kept in a record per item. A conversion that fails halfway is undone by the same path that
 * serves a normal restore, so each record must be complete before the next step that can fail.
 */
#include "shell/win/OwnerDrawMenu.h"

#include "platform/ContextMenuFilter.h"
#include "platform/UiThread.h"
#include "shell/win/MenuColumnPlan.h"
#include "shell/win/MenuTheme.h"
#include "shell/win/OwnerDrawMenuPainting.h"

#include <optional>
#include <string>

namespace {

// The mark of a program-drawn item, and what its painting needs to know.
struct DrawnItemState {
    bool hidden = false; // a separator at a column break
    MenuItemText label;  // as read when the item was measured
};

// Registered once and kept, since the quark is looked up on each draw.
GQuark DrawnItemQuark() {
    static const GQuark quark = g_quark_from_static_string("glimmerbox-drawn-item");
    return quark;
}

DrawnItemState* FindDrawnItemState(GtkWidget* item) {
    return static_cast<DrawnItemState*>(g_object_get_qdata(G_OBJECT(item), DrawnItemQuark()));
}

gboolean OnDrawItem(GtkWidget* item, cairo_t* cr, gpointer) {
    if (const DrawnItemState* state = FindDrawnItemState(item)) {
        // The theme is read at each draw, but the label is the one stored at conversion, so the
        // text painted is the text the width was measured for.
        PaintMenuItem(item, cr, state->hidden, GetMenuTheme(), state->label);
    }
    return TRUE; // the toolkit paints nothing of its own
}

void OnToggleSizeRequest(GtkMenuItem*, gpointer requisition, gpointer) {
    // The check mark lies inside the item's measured width.
    *static_cast<gint*>(requisition) = 0;
}

// The grid lines an item lies between. The toolkit uses -1 for an item it places by itself, so
// writing back a saved -1 returns the item to automatic placement.
struct Attachment {
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
};

Attachment GetAttachment(GtkMenu* menu, GtkWidget* item) {
    Attachment at;
    gtk_container_child_get(GTK_CONTAINER(menu), item, "left-attach", &at.left, "right-attach", &at.right,
                            "top-attach", &at.top, "bottom-attach", &at.bottom, nullptr);
    return at;
}

void SetAttachment(GtkMenu* menu, GtkWidget* item, const Attachment& at) {
    gtk_container_child_set(GTK_CONTAINER(menu), item, "left-attach", at.left, "right-attach", at.right,
                            "top-attach", at.top, "bottom-attach", at.bottom, nullptr);
}

// The height of the monitor the menu opens on: its attach widget's, else
// the pointer's; 0 when none is known.
int MonitorHeightForMenu(GtkMenu* menu) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(menu));
    if (!display) {
        return 0;
    }
    GdkMonitor* monitor = nullptr;
    GtkWidget* attached = gtk_menu_get_attach_widget(menu);
    // An attach widget that is not realised has no window to look up, so the pointer's monitor is
    // used instead.
    if (attached && gtk_widget_get_window(attached)) {
        monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(attached));
    }
    if (!monitor) {
        if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
            if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
                int x = 0;
                int y = 0;
                gdk_device_get_position(pointer, nullptr, &x, &y);
                monitor = gdk_display_get_monitor_at_point(display, x, y);
            }
        }
    }
    if (!monitor) {
        return 0;
    }
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    // This is the full height of the monitor, with no deduction for desktop panels.
    return geometry.height;
}

// A GtkMenu as the context-menu filters see it: an entry's key is its label
// as the menu shows it; deleting destroys the entry with its submenu.
class GtkMenuFilterView final : public platform::FilterableMenu {
public:
    explicit GtkMenuFilterView(GtkMenu* menu) : m_menu(menu) {}

    int ItemCount() const override { return static_cast<int>(GetMenuItems(m_menu).size()); }
    // An item without a label answers the same as a position that does not exist: no key.
    std::optional<std::wstring> ItemKey(int position) const override {
        GtkWidget* item = ItemAt(position);
        std::wstring label = item ? GetMenuItemLabel(item, true) : std::wstring();
        if (label.empty()) {
            return std::nullopt;
        }
        return label;
    }
    std::optional<bool> IsSeparator(int position) const override {
        GtkWidget* item = ItemAt(position);
        if (!item) {
            return std::nullopt;
        }
        return GTK_IS_SEPARATOR_MENU_ITEM(item) != FALSE;
    }
    bool IsGrayed(int position) const override {
        GtkWidget* item = ItemAt(position);
        return item && !gtk_widget_get_sensitive(item);
    }
    bool DeleteItem(int position) override {
        GtkWidget* item = ItemAt(position);
        if (!item) {
            return false;
        }
        // Destroying takes the item out of the menu at once, so the items after it move up: with
        // position 2 deleted, the former item 3 answers to 2.
        gtk_widget_destroy(item);
        return true;
    }

private:
    // Reads the children anew on each call, which keeps positions right after a deletion. A
    // negative position or one past the end gives null.
    GtkWidget* ItemAt(int position) const {
        const std::vector<GtkWidget*> items = GetMenuItems(m_menu);
        return position >= 0 && static_cast<std::size_t>(position) < items.size()
                   ? items[static_cast<std::size_t>(position)]
                   : nullptr;
    }

    GtkMenu* m_menu;
};

} // namespace

std::vector<GtkWidget*> GetMenuItems(GtkMenu* menu) {
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child; child = child->next) {
        items.push_back(GTK_WIDGET(child->data));
    }
    // Frees the list only. The returned pointers carry no reference and hold good just as long as
    // the items live.
    g_list_free(children);
    return items;
}

// What it takes to undo the conversion of one item. The reference keeps the item valid even if it
// is taken out of the menu or destroyed before the restore; a flag for the style class is set only
// when it was added here, so a class that was there before stays.
struct OwnerDrawMenu::ItemRecord {
    GtkWidget* item = nullptr; // a reference held
    Attachment attachment;
    int requestedWidth = -1;
    int requestedHeight = -1;
    bool addedStyleClass = false;
    gulong drawHandler = 0;
    gulong toggleSizeHandler = 0;
};

OwnerDrawMenu::OwnerDrawMenu(GtkMenu* menu) : m_menu(menu) {}

OwnerDrawMenu::~OwnerDrawMenu() {
    if (m_converted) {
        (void)RestoreItems(true); // an item taken out meanwhile has nothing left to put back
    }
}

bool OwnerDrawMenu::IsOwnerDrawn(GtkWidget* item) {
    return item && FindDrawnItemState(item) != nullptr;
}

bool OwnerDrawMenu::SwitchToOwnerDraw(bool recursive) {
    platform::AssertUiThread("OwnerDrawMenu::SwitchToOwnerDraw");
    if (!m_menu || m_converted) {
        return false;
    }
    // Browser menus lose the entries the program does not offer before the
    // items are counted.
    GtkMenuFilterView filterView(m_menu);
    platform::ApplyContextMenuFilters(platform::BrowserContextMenuLabelFilters(), filterView);
    // The reference and the flag are set together before any item is touched, because RestoreItems
    // does nothing without the flag and releases the reference at its end. That lets the failure
    // path below use it.
    g_object_ref(m_menu);
    m_converted = true;
    if (!ConvertItems(recursive)) {
        (void)RestoreItems(recursive); // puts back what was converted; the answer is the failure
        return false;
    }
    return true;
}

// Works in two passes: all places are read and planned before the first item is moved, since
// moving items would change the attachments the plan rests on. On false it leaves the work half
// done for the caller to undo.
bool OwnerDrawMenu::ConvertItems(bool recursive) {
    const MenuTheme theme = GetMenuTheme();
    const std::vector<GtkWidget*> items = GetMenuItems(m_menu);
    std::vector<bool> isSeparator;
    std::vector<bool> ownBreak;
    std::vector<Attachment> attachments;
    int previousLeft = -1;
    for (GtkWidget* item : items) {
        isSeparator.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item));
        attachments.push_back(GetAttachment(m_menu, item));
        const int left = attachments.back().left;
        // An item starts a column of its own when its left edge lies beyond that of the item
        // before: lefts of 0, 0, 1 give no, no, yes. The first item never counts, nor does one
        // with automatic placement.
        ownBreak.push_back(!ownBreak.empty() && left >= 0 && left > previousLeft);
        previousLeft = left;
    }
    const int maxRows = GetMaxMenuRows(MonitorHeightForMenu(m_menu), theme.itemHeight);
    const std::vector<MenuItemPlace> places =
        PlaceMenuItems(isSeparator, PlanMenuColumns(isSeparator, maxRows), ownBreak);

    // Saved ahead of each failure return below, because RestoreOwnItems writes this value back
    // whether or not any item was converted.
    m_hadReserveToggleSize = gtk_menu_get_reserve_toggle_size(m_menu);
    gtk_menu_set_reserve_toggle_size(m_menu, FALSE);
    GtkStyleContext* menuStyle = gtk_widget_get_style_context(GTK_WIDGET(m_menu));
    m_addedMenuStyleClass = !gtk_style_context_has_class(menuStyle, kOwnerDrawMenuStyleClass);
    if (m_addedMenuStyleClass) {
        gtk_style_context_add_class(menuStyle, kOwnerDrawMenuStyleClass);
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        GtkWidget* item = items[i];
        if (!GTK_IS_MENU_ITEM(item)) {
            return false;
        }
        if (recursive) {
            // The type check is also false for null, so an item without a submenu is passed over.
            if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)); GTK_IS_MENU(submenu)) {
                auto converted = std::make_shared<OwnerDrawMenu>(GTK_MENU(submenu));
                // A submenu that fails has already undone itself and is not added to the list;
                // those converted earlier are in it and get restored by the caller.
                if (!converted->SwitchToOwnerDraw(true)) {
                    return false;
                }
                m_submenus.push_back(std::move(converted));
            }
        }
        // An item that another menu object draws is left alone.
        if (IsOwnerDrawn(item)) {
            return false;
        }

        // The old values are read before anything on the item changes.
        ItemRecord record;
        record.item = GTK_WIDGET(g_object_ref(item));
        record.attachment = attachments[i];
        gtk_widget_get_size_request(item, &record.requestedWidth, &record.requestedHeight);
        GtkStyleContext* style = gtk_widget_get_style_context(item);
        record.addedStyleClass = !gtk_style_context_has_class(style, kOwnerDrawItemStyleClass);
        if (record.addedStyleClass) {
            gtk_style_context_add_class(style, kOwnerDrawItemStyleClass);
        }
        auto* state = new DrawnItemState;
        state->hidden = places[i].hidden;
        if (!isSeparator[i]) {
            state->label = GetMenuItemText(item, theme);
        }
        // The item owns the state from here on; it is deleted when the data is cleared or the item
        // is finalised.
        g_object_set_qdata_full(G_OBJECT(item), DrawnItemQuark(), state,
                                [](gpointer data) { delete static_cast<DrawnItemState*>(data); });
        record.drawHandler = g_signal_connect(item, "draw", G_CALLBACK(OnDrawItem), nullptr);
        record.toggleSizeHandler =
            g_signal_connect(item, "toggle-size-request", G_CALLBACK(OnToggleSizeRequest), nullptr);
        // Added only once both handler ids are filled in, as the list keeps a copy and the restore
        // disconnects by these ids.
        m_records.push_back(record);

        const MenuItemSize size = MeasureMenuItemWidget(item, places[i].hidden, theme, state->label);
        // The toolkit takes a request of 0 as 1; with the toolkit's own sizes
        // taken away, no request is 0.
        gtk_widget_set_size_request(item, size.width > 0 ? size.width : -1,
                                    size.height > 0 ? size.height : -1);
        // Each item takes one cell, and the right and bottom lines are one further: column 1, row
        // 3 becomes 1, 2, 3, 4.
        SetAttachment(m_menu, item,
                      {places[i].column, places[i].column + 1, places[i].row, places[i].row + 1});
    }
    return true;
}

bool OwnerDrawMenu::RestoreOwnItems() {
    bool complete = true;
    for (const ItemRecord& record : m_records) {
        GtkWidget* item = record.item;
        // An item destroyed meanwhile has already lost its handlers, and disconnecting an id that
        // is gone would make the toolkit warn.
        if (g_signal_handler_is_connected(item, record.drawHandler)) {
            g_signal_handler_disconnect(item, record.drawHandler);
        }
        if (g_signal_handler_is_connected(item, record.toggleSizeHandler)) {
            g_signal_handler_disconnect(item, record.toggleSizeHandler);
        }
        // Deletes the state, so it follows the disconnecting of the draw handler that reads it,
        // and IsOwnerDrawn is false from now on.
        g_object_set_qdata(G_OBJECT(item), DrawnItemQuark(), nullptr);
        if (record.addedStyleClass) {
            gtk_style_context_remove_class(gtk_widget_get_style_context(item), kOwnerDrawItemStyleClass);
        }
        gtk_widget_set_size_request(item, record.requestedWidth, record.requestedHeight);
        // The grid place is a property of the item within its menu and can only be set while the
        // item is still a child of it. An item taken out makes the answer false, but the loop goes
        // on.
        if (gtk_widget_get_parent(item) == GTK_WIDGET(m_menu)) {
            SetAttachment(m_menu, item, record.attachment);
        } else {
            complete = false;
        }
        // Comes last for the item, since this may be the final reference to it.
        g_object_unref(item);
    }
    m_records.clear();
    gtk_menu_set_reserve_toggle_size(m_menu, m_hadReserveToggleSize);
    if (m_addedMenuStyleClass) {
        gtk_style_context_remove_class(gtk_widget_get_style_context(GTK_WIDGET(m_menu)),
                                       kOwnerDrawMenuStyleClass);
        m_addedMenuStyleClass = false;
    }
    return complete;
}

bool OwnerDrawMenu::RestoreItems(bool recursive) {
    platform::AssertUiThread("OwnerDrawMenu::RestoreItems");
    if (!m_converted) {
        return false;
    }
    // Without the recursive flag the converted submenus stay in the list, and their own
    // destructors restore them when this object goes.
    bool complete = RestoreOwnItems();
    if (recursive) {
        for (const std::shared_ptr<OwnerDrawMenu>& submenu : m_submenus) {
            // The call stands before the && so that each submenu is restored even after an earlier
            // one reported false.
            complete = submenu->RestoreItems(true) && complete;
        }
        m_submenus.clear();
    }
    m_converted = false;
    // Released after all work on the menu, as it may be the last reference.
    g_object_unref(m_menu);
    return complete;
}
