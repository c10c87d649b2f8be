#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

// A popup menu whose items the program draws itself while it is shown.
//
// SwitchToOwnerDraw gives every item of the menu the program's painting and
// measures (MenuTheme, OwnerDrawMenuPainting) and lays the items out in
// columns so that none is taller than the monitor the menu opens on (the
// column plan of MenuColumnPlan); RestoreItems puts every item back exactly
// as it was: its painting, size request, place in the menu's grid and style.
//
// One object is made for one showing of one menu: converted before or while
// the menu opens, restored when it closes, then released. The menu is not
// owned; the object holds a reference to it while items are converted, and
// the destructor restores what is still converted. UI thread only.
class OwnerDrawMenu {
public:
    explicit OwnerDrawMenu(GtkMenu* menu);
    ~OwnerDrawMenu();
    OwnerDrawMenu(const OwnerDrawMenu&) = delete;
    OwnerDrawMenu& operator=(const OwnerDrawMenu&) = delete;

    // Converts every item in position order (and, when recursive, every
    // submenu first of all with an item that has one). True when all were
    // converted. An item that is program-drawn already (by another
    // OwnerDrawMenu) makes the conversion fail: what was converted is put
    // back and the answer is false. False also for a null menu or a second
    // call without RestoreItems in between.
    bool SwitchToOwnerDraw(bool recursive);
    // Puts back every converted item, then (when recursive) the converted
    // submenus. False when an item was taken out of the menu meanwhile (the
    // rest is still put back) or nothing is converted.
    bool RestoreItems(bool recursive);

    GtkMenu* GetMenu() const { return m_menu; }
    bool IsConverted() const { return m_converted; }

    // True while `item` is drawn by an OwnerDrawMenu.
    static bool IsOwnerDrawn(GtkWidget* item);

private:
    struct ItemRecord;

    bool ConvertItems(bool recursive);
    bool RestoreOwnItems();

    GtkMenu* m_menu = nullptr;
    bool m_converted = false;
    bool m_hadReserveToggleSize = true;
    bool m_addedMenuStyleClass = false;
    std::vector<ItemRecord> m_records;
    std::vector<std::shared_ptr<OwnerDrawMenu>> m_submenus;
};

// The menu's items in position order.
std::vector<GtkWidget*> GetMenuItems(GtkMenu* menu);
