#pragma once

#include "framework/core/QXMenuModel.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

// Turns a menu tree into a GtkMenu. Items are numbered depth first: the
// item at position i of `items` has the command identifier 1000 + i, kept
// on its widget (PopupMenuCommandOf), so a submenu's items get their numbers
// before the entries that follow the submenu. An item whose action reports
// a check mark is a check item shown checked; one whose action does not
// report itself enabled is insensitive. Folders become submenus, separators
// separator items, and a column break starts a new column (items are placed
// with gtk_menu_attach). Entries of an unknown kind, empty entries and
// entries that are not of their kind's interface are skipped.

inline constexpr int kFirstPopupMenuCommand = 1000;

// A floating GtkMenu (the caller sinks or destroys it); `items` gets the
// listed items in identifier order.
GtkWidget* BuildPopupMenu(IQXMenuFolder& root, std::vector<std::shared_ptr<IQXMenuItem>>& items);

// The command identifier of an item built above; 0 for any other widget.
int PopupMenuCommandOf(GtkWidget* item);

// The item's label as the menu file gave it ('&' before the mnemonic, a tab
// before a shortcut text); empty for any other widget.
std::wstring PopupMenuLabelOf(GtkWidget* item);

// A label with '&' before its mnemonic letter ("&&" for '&' itself) in the
// toolkit's form ('_' before the letter, "__" for '_'); a shortcut text after
// a tab is left out.
std::string ToMnemonicLabel(const std::wstring& label);
