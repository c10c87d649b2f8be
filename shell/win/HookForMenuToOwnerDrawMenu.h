#pragma once

#include "platform/PopupMenuTables.h"

#include <gtk/gtk.h>

#include <cstddef>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class OwnerDrawMenu;

// Every popup menu of the process is drawn by the program while the menu
// theme asks for it ("popupMenu.item.custom"): its items are converted
// (OwnerDrawMenu) while the menu is shown and put back when it closes.
//
// InstallTrackPopupMenuHooks redirects GTK's popup functions
// (gtk_menu_popup_at_pointer, _at_rect, _at_widget and the deprecated
// gtk_menu_popup and gtk_menu_popup_for_device) in every object of the
// process through the import hooks, so the popups of other code reach the
// replacements too. With custom menus off a replacement only calls the real
// function. Otherwise the paths are:
//
// - A menu another part of the process pops up (the browser's context menu,
//   menus of other libraries' widgets, any GtkMenu shown by a popup call
//   outside GTK itself): GTK shows it and returns at once, so the menu and
//   its submenus are converted before the real call and put back when the
//   last of the menus shown for the thread's popups hides (the thread's
//   popup data below). A menu that is not shown after the call is put back
//   at once.
// - The program's own modal menus: whoever pops one up marks it with a
//   ModalPopupMenu scope around the popup and its nested loop. The
//   replacement converts it before the real call and leaves it converted;
//   the scope puts it back when it ends, after the loop.
// - Menus that GTK pops up itself (an entry's context menu): calls inside
//   GTK do not pass the import hooks, so every GtkMenu that is shown passes
//   a class-wide hook on the "show" signal, which GTK emits before it places
//   the menu; one not converted yet takes the first path above. GTK's
//   popover menus (a file chooser's context menu) hold buttons, not menu
//   items: they take the theme's colours and font through a style class
//   while they are shown.
// - Submenus that GTK opens itself are converted with their top menu.
// - A menu that is drawn by the program already (popped up again while
//   shown) is left as it is.
//
// The owner of a menu is the toplevel of the widget it is attached to, else
// of the widget or window it pops up at; menus of one owner stack up, newest
// last. The tables are shared between threads, each behind its own lock held
// for one look-up or change, never while calling into GTK or a conversion.
class HookForMenuToOwnerDrawMenu {
public:
    // The one process-wide object, made on first use (at static start-up at
    // the latest, through InstallTrackPopupMenuHooks' caller).
    static HookForMenuToOwnerDrawMenu& Get();

    // Converts `menu` with its submenus and records it with its owner. On
    // failure (`failed` true) the menu is as it was and shown as GTK draws
    // it; nothing is recorded.
    void AttachMenu(GtkWidget* owner, GtkMenu* menu, bool& failed);
    // AttachMenu, and on success the menu joins the calling thread's popups
    // that are put back when their last shown menu hides.
    void AttachModelessMenu(GtkWidget* owner, GtkMenu* menu, bool& failed);
    // Takes `menu` off its owner's stack and puts it back as it was.
    void DetachMenu(GtkWidget* owner, GtkMenu* menu);

    std::shared_ptr<OwnerDrawMenu> FindOwnerDrawMenu(GtkMenu* menu) const;
    GtkMenu* GetTopMenu(GtkWidget* owner) const;
    std::size_t OwnerMenuCount(GtkWidget* owner) const;
    // Whether the calling thread has popups waiting to be put back.
    bool HasThreadPopups() const;

    // The shared part of the replacements, around the real popup call.
    void BeforePopup(GtkMenu* menu, GtkWidget* at);
    void AfterPopup(GtkMenu* menu);
    // A menu is being shown: one that no replacement saw (GTK popped it up
    // itself) is converted as a popup of other code; submenus, menus
    // converted already and the program's modal menus are left alone.
    void CatchToolkitPopup(GtkMenu* menu);

    HookForMenuToOwnerDrawMenu(const HookForMenuToOwnerDrawMenu&) = delete;
    HookForMenuToOwnerDrawMenu& operator=(const HookForMenuToOwnerDrawMenu&) = delete;

private:
    // The popups a thread shows without waiting, with the menus of theirs
    // that are shown now (top menus and submenus).
    struct ThreadPopups {
        std::vector<std::pair<GtkWidget*, GtkMenu*>> attached; // (owner, top menu), oldest first
        std::set<GtkWidget*> shownMenus;
        std::vector<std::pair<GtkWidget*, gulong>> handlers; // each menu referenced while connected
    };

    HookForMenuToOwnerDrawMenu() = default;

    void WatchMenuTree(ThreadPopups& popups, GtkMenu* menu);
    static void OnMenuShown(GtkWidget* menu, gpointer);
    static void OnMenuHidden(GtkWidget* menu, gpointer);
    // Puts back every popup of the calling thread and drops its data.
    void FinishThreadPopups();

    platform::MenuOwnerTable m_owners;
    platform::OwnerDrawnMenuTable<OwnerDrawMenu> m_ownerDrawn;
    platform::ThreadHookRegistry<ThreadPopups> m_threadPopups;
};

// Redirects GTK's popup functions to the replacements (once per process; the
// real functions are kept and called by them), loads the menu theme and lets
// the web views filter their context menus while custom menus are on. True
// when the theme loaded.
bool InstallTrackPopupMenuHooks();

// The owner of `menu`: the toplevel of its attach widget, else of `at`.
GtkWidget* PopupMenuOwner(GtkMenu* menu, GtkWidget* at);

// Marks the program's own modal menu for as long as it lives: made before
// the popup call, ended after the nested loop that waits for the menu to
// close, when the menu is put back if it was converted.
class ModalPopupMenu {
public:
    explicit ModalPopupMenu(GtkMenu* menu);
    ~ModalPopupMenu();
    ModalPopupMenu(const ModalPopupMenu&) = delete;
    ModalPopupMenu& operator=(const ModalPopupMenu&) = delete;

    // Whether the menu was made a modal menu's (for the replacement).
    static bool IsModal(GtkMenu* menu);

private:
    GtkMenu* m_menu;
};
