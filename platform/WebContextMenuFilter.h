#pragma once

#include "platform/ContextMenuFilter.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace platform {

// The browser's context menus lose the entries that the program does not
// offer: the same removals as the label filters of ContextMenuFilter, made
// on WebKit's menus by the stock action of each entry, as WebKit's menus
// carry no fixed labels. Each filter knows its menu by the kind of element
// under the pointer (the hit test's context) and the stock actions that the
// menu of that element always has; it deletes the actions its labels name
// (open in a new window, download the link's target, inspect the element,
// paste on the page, the input-method and Unicode entries of an edit box)
// and, only when they are grayed, those that stay when they work (cut, copy,
// paste and copy the link on a link; opening, downloading and copying the
// link on an image link). Then the separators are tidied. Entries of the
// page's own (custom actions) are never touched.

// The key under which the filters know an entry with `action`: its
// WebKitContextMenuAction name without the common prefix, in lower case
// ("open_link_in_new_window"); empty for NO_ACTION and custom actions.
std::wstring WebContextMenuActionKey(WebKitContextMenuAction action);

// Filters `menu`, the menu WebKit shows for an element of hit-test context
// `context` (WebKitHitTestResultContext bits), and its submenus.
void FilterWebContextMenu(WebKitContextMenu* menu, unsigned context);

// The label (UTF-8) that the program gives a stock entry it keeps on its
// own pages; empty for an entry it does not offer there.
using WebContextMenuLabels = std::function<std::string(WebKitContextMenuAction action)>;

// The context menu of one of the program's own pages, and its submenus.
// Entries that would move the page (back, forward, stop, reload, open a
// link in it), open a window, save through the engine or copy an address
// go; so does every other stock entry that is grayed or that `labels` names
// no label for, and every custom entry (the program adds none to its pages:
// such entries are the engine's own newer ones, in the engine's words).
// What is left carries the program's label and does what the stock entry
// did. Spelling guesses (their label is the word) stay as they are. Then the
// separators are tidied.
void FilterProgramPageContextMenu(WebKitContextMenu* menu, const WebContextMenuLabels& labels);

// The switch of the filter: WebView filters its context menus only while
// `enabled` answers true (the program's menu look is on). None at start:
// nothing is filtered. Any thread.
using WebContextMenuFilterSwitch = bool (*)();
void SetWebContextMenuFilterSwitch(WebContextMenuFilterSwitch enabled);
bool IsWebContextMenuFilterOn();

} // namespace platform
