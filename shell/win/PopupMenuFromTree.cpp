/*
 * Walks a menu model recursively and makes a GTK widget for each entry it can use, collecting the
 * items in one list shared by the whole recursion. An item's place in that list gives its command
 * number, which is stored on the widget together with the original label. The two lookups near the
 * end read those back, so code that holds only a widget can tell which item it stands for.
 */
#include "shell/win/PopupMenuFromTree.h"

#include "framework/core/QXUtf.h"

namespace {

constexpr const char* kCommandKey = "glimmerbox-menu-command";
constexpr const char* kLabelKey = "glimmerbox-menu-label";

// Where the next entry of one GtkMenu goes.
struct Grid {
    guint column = 0;
    guint row = 0;
};

void Place(GtkWidget* menu, GtkWidget* entry, Grid& grid) {
    gtk_menu_attach(GTK_MENU(menu), entry, grid.column, grid.column + 1, grid.row, grid.row + 1);
    gtk_widget_show(entry);
    ++grid.row;
}

// Stores the label unconverted, with its '&' and tab text, as UTF-8; the widget owns the copy and
// frees it with g_free.
void KeepLabel(GtkWidget* widget, const std::wstring& label) {
    g_object_set_data_full(G_OBJECT(widget), kLabelKey, g_strdup(ToUTF8(label).c_str()), g_free);
}

GtkWidget* MakeItem(IQXMenuItem& item, int command) {
    std::wstring label;
    if (item.GetLabel(label) != QXResult::Ok)
        label.clear();
    bool checked = false;
    const bool reportsChecked = item.IsChecked(checked) == QXResult::Ok && checked;
    // Starts false, so an item that gives no answer comes out insensitive.
    bool enabled = false;
    (void)item.IsEnabled(enabled); // only the answer counts, as for toolbar buttons
    const std::string text = ToMnemonicLabel(label);
    GtkWidget* widget = nullptr;
    if (reportsChecked) {
        widget = gtk_check_menu_item_new_with_mnemonic(text.c_str());
        // Set before anyone listens: the toolkit activates an item whose
        // state changes.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    } else {
        widget = gtk_menu_item_new_with_mnemonic(text.c_str());
    }
    gtk_widget_set_sensitive(widget, enabled);
    g_object_set_data(G_OBJECT(widget), kCommandKey, GINT_TO_POINTER(command));
    KeepLabel(widget, label);
    return widget;
}

// The grid is new for each menu while `items` runs on: an item, a folder of two items and another
// item get 1000, 1001, 1002 and 1003.
void AppendFolder(GtkWidget* menu, IQXMenuFolder& folder, std::vector<std::shared_ptr<IQXMenuItem>>& items) {
    Grid grid;
    int count = 0;
    if (folder.GetCount(count) != QXResult::Ok)
        return;
    for (int index = 0; index < count; ++index) {
        std::shared_ptr<IQXMenuBase> entry;
        int kind = -1;
        if (folder.GetItem(static_cast<unsigned>(index), entry) != QXResult::Ok || !entry ||
            entry->GetKind(kind) != QXResult::Ok)
            continue;
        switch (kind) {
        case kQXMenuKindItem:
            if (auto item = std::dynamic_pointer_cast<IQXMenuItem>(entry)) {
                // Read before the push below, so the size is the index the item is about to take;
                // an entry that fails the cast uses up no number.
                const int command = kFirstPopupMenuCommand + static_cast<int>(items.size());
                Place(menu, MakeItem(*item, command), grid);
                items.push_back(std::move(item));
            }
            break;
        case kQXMenuKindFolder:
            if (auto sub = std::dynamic_pointer_cast<IQXMenuFolder>(entry)) {
                std::wstring name;
                if (sub->GetName(name) != QXResult::Ok)
                    name.clear();
                GtkWidget* holder = gtk_menu_item_new_with_mnemonic(ToMnemonicLabel(name).c_str());
                KeepLabel(holder, name);
                GtkWidget* submenu = gtk_menu_new();
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(holder), submenu);
                Place(menu, holder, grid);
                AppendFolder(submenu, *sub, items);
            }
            break;
        case kQXMenuKindSeparator:
            Place(menu, gtk_separator_menu_item_new(), grid);
            break;
        case kQXMenuKindBreak:
            // After three entries in column 0, the next one goes to column 1, row 0.
            ++grid.column;
            grid.row = 0;
            break;
        default:
            break;
        }
    }
}

} // namespace

GtkWidget* BuildPopupMenu(IQXMenuFolder& root, std::vector<std::shared_ptr<IQXMenuItem>>& items) {
    GtkWidget* menu = gtk_menu_new();
    AppendFolder(menu, root, items);
    return menu;
}

// Missing data reads as null and so as 0, which no item has because numbering starts at 1000.
int PopupMenuCommandOf(GtkWidget* item) {
    return item ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey)) : 0;
}

std::wstring PopupMenuLabelOf(GtkWidget* item) {
    const char* text =
        item ? static_cast<const char*>(g_object_get_data(G_OBJECT(item), kLabelKey)) : nullptr;
    return text ? ToWide(text) : std::wstring();
}

// For example, "&Save && _Exit" followed by a tab and "Ctrl+S" becomes "_Save & __Exit".
std::string ToMnemonicLabel(const std::wstring& label) {
    std::wstring text = label.substr(0, label.find(L'\t'));
    std::wstring converted;
    converted.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'_') {
            converted += L"__";
        } else if (c == L'&' && i + 1 < text.size() && text[i + 1] == L'&') {
            converted += L'&';
            // Skips the second '&' of the pair, so that in "&&&F" it is the third that marks the
            // F.
            ++i;
        } else if (c == L'&') {
            converted += L'_';
        } else {
            converted += c;
        }
    }
    return ToUTF8(converted);
}
