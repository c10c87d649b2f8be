#include "platform/WebContextMenuFilter.h"

#include <atomic>
#include <cctype>
#include <string_view>

namespace platform {
namespace {

std::atomic<WebContextMenuFilterSwitch> g_switch = nullptr;

// WebKit's context menu entry by entry, keyed by stock action.
class WebContextMenuView : public FilterableMenu {
public:
    explicit WebContextMenuView(WebKitContextMenu* menu) : m_menu(menu) {}

    int ItemCount() const override { return static_cast<int>(webkit_context_menu_get_n_items(m_menu)); }
    std::optional<std::wstring> ItemKey(int position) const override {
        WebKitContextMenuItem* item = Item(position);
        if (!item || webkit_context_menu_item_is_separator(item))
            return std::nullopt;
        std::wstring key = WebContextMenuActionKey(webkit_context_menu_item_get_stock_action(item));
        if (key.empty())
            return std::nullopt;
        return key;
    }
    std::optional<bool> IsSeparator(int position) const override {
        WebKitContextMenuItem* item = Item(position);
        if (!item)
            return std::nullopt;
        return webkit_context_menu_item_is_separator(item) != FALSE;
    }
    bool IsGrayed(int position) const override {
        WebKitContextMenuItem* item = Item(position);
        if (!item)
            return false;
        GAction* action = webkit_context_menu_item_get_gaction(item);
        return action && !g_action_get_enabled(action);
    }
    bool DeleteItem(int position) override {
        WebKitContextMenuItem* item = Item(position);
        if (!item)
            return false;
        webkit_context_menu_remove(m_menu, item);
        return true;
    }

private:
    WebKitContextMenuItem* Item(int position) const {
        if (position < 0 || position >= ItemCount())
            return nullptr;
        return webkit_context_menu_get_item_at_position(m_menu, static_cast<unsigned>(position));
    }

    WebKitContextMenu* m_menu;
};

// A label filter that acts only on the menu of one kind of element.
class WebContextMenuDeleteItemElement : public OwnerDrawMenuDeleteItemElementWithinCatenateLabelString {
public:
    WebContextMenuDeleteItemElement(unsigned required, unsigned refused, Keys identifying, Keys remove,
                                    Keys removeWhenGrayed)
        : OwnerDrawMenuDeleteItemElementWithinCatenateLabelString(std::move(identifying), std::move(remove),
                                                                  std::move(removeWhenGrayed)),
          m_required(required), m_refused(refused) {}

    bool FitsContext(unsigned context) const {
        return (context & m_required) == m_required && (context & m_refused) == 0;
    }

private:
    unsigned m_required;
    unsigned m_refused;
};

std::wstring Key(WebKitContextMenuAction action) {
    return WebContextMenuActionKey(action);
}

// The label filters' removals, each label mapped to the stock action it
// names where WebKit has one. Labels without a counterpart: new tab, print
// the target, add to favourites, create a shortcut, view the source, go to
// or search with the copied text, the background entries, e-mail or print
// the image, go to My Pictures, reading order and the display of Unicode
// control characters, reconversion, undo, and the whole encoding submenu
// (WebKit's menus have none of them).
const std::vector<WebContextMenuDeleteItemElement>& WebFilters() {
    using Keys = WebContextMenuDeleteItemElement::Keys;
    constexpr unsigned kLink = WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK;
    constexpr unsigned kImage = WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE;
    constexpr unsigned kEditable = WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE;
    const Keys editing = {Key(WEBKIT_CONTEXT_MENU_ACTION_CUT), Key(WEBKIT_CONTEXT_MENU_ACTION_COPY),
                          Key(WEBKIT_CONTEXT_MENU_ACTION_PASTE), Key(WEBKIT_CONTEXT_MENU_ACTION_DELETE),
                          Key(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)};
    Keys editingWithUnicode = editing;
    editingWithUnicode.insert(Key(WEBKIT_CONTEXT_MENU_ACTION_UNICODE));
    static const std::vector<WebContextMenuDeleteItemElement> filters = {
        // The edit box.
        {kEditable, 0, editing, {Key(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)}, {}},
        // The edit box with the input-method and Unicode entries.
        {kEditable,
         0,
         editingWithUnicode,
         {Key(WEBKIT_CONTEXT_MENU_ACTION_UNICODE), Key(WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS)},
         {}},
        // The page.
        {0,
         0,
         {Key(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK), Key(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD)},
         {Key(WEBKIT_CONTEXT_MENU_ACTION_PASTE), Key(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
         {}},
        // The link.
        {kLink,
         kImage,
         {Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK), Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
          Key(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
          Key(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD)},
         {Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
          Key(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
          Key(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
         {Key(WEBKIT_CONTEXT_MENU_ACTION_CUT), Key(WEBKIT_CONTEXT_MENU_ACTION_COPY),
          Key(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), Key(WEBKIT_CONTEXT_MENU_ACTION_PASTE)}},
        // The image link.
        {kLink | kImage,
         0,
         {Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK), Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
          Key(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
          Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW),
          Key(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK)},
         {Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
          Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW),
          Key(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
         {Key(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK), Key(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
          Key(WEBKIT_CONTEXT_MENU_ACTION_CUT), Key(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD),
          Key(WEBKIT_CONTEXT_MENU_ACTION_PASTE)}},
    };
    return filters;
}

} // namespace

std::wstring WebContextMenuActionKey(WebKitContextMenuAction action) {
    if (action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION || action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM)
        return {};
    GEnumClass* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
    const GEnumValue* value = g_enum_get_value(actions, action);
    std::wstring key;
    constexpr std::string_view kPrefix = "WEBKIT_CONTEXT_MENU_ACTION_";
    const std::string_view name = value && value->value_name ? value->value_name : "";
    if (name.substr(0, kPrefix.size()) == kPrefix)
        for (const char c : name.substr(kPrefix.size()))
            key.push_back(static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(c))));
    g_type_class_unref(actions);
    return key;
}

void FilterWebContextMenu(WebKitContextMenu* menu, unsigned context) {
    if (!menu)
        return;
    WebContextMenuView view(menu);
    for (const auto& filter : WebFilters()) {
        bool stop = false;
        if (filter.FitsContext(context))
            (void)filter.Apply(view, stop); // answers only that it ran; none of these stops the run
        if (stop)
            break;
    }
    for (int position = 0; position < view.ItemCount(); ++position) {
        WebKitContextMenuItem* item =
            webkit_context_menu_get_item_at_position(menu, static_cast<unsigned>(position));
        if (WebKitContextMenu* submenu = item ? webkit_context_menu_item_get_submenu(item) : nullptr)
            FilterWebContextMenu(submenu, context);
    }
}

namespace {

// What no entry of the program's own pages may do.
bool LeavesTheProgramPage(WebKitContextMenuAction action) {
    switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        return true;
    default:
        return false;
    }
}

} // namespace

void FilterProgramPageContextMenu(WebKitContextMenu* menu, const WebContextMenuLabels& labels) {
    if (!menu)
        return;
    WebContextMenuView view(menu);
    // From the last entry to the first, so the positions not yet visited stay.
    for (int position = view.ItemCount() - 1; position >= 0; --position) {
        WebKitContextMenuItem* item =
            webkit_context_menu_get_item_at_position(menu, static_cast<unsigned>(position));
        if (!item || webkit_context_menu_item_is_separator(item))
            continue;
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        // A spelling guess is labelled with the word itself. Custom entries
        // are not: the program adds none to its pages, so they are the
        // engine's newer ones (copying a link to the selected text, say),
        // in its own words, and go with the stock entries it has no words
        // for.
        if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS)
            continue;
        const std::string label = LeavesTheProgramPage(action) || view.IsGrayed(position) || !labels
                                      ? std::string()
                                      : labels(action);
        // A submenu keeps only what the program offers in it.
        WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item);
        if (submenu && !label.empty())
            FilterProgramPageContextMenu(submenu, labels);
        if (label.empty() || (submenu && webkit_context_menu_get_n_items(submenu) == 0)) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        // A stock entry under the program's label does what the stock one did.
        WebKitContextMenuItem* relabelled =
            webkit_context_menu_item_new_from_stock_action_with_label(action, label.c_str());
        if (submenu) {
            g_object_ref(submenu);
            webkit_context_menu_item_set_submenu(item, nullptr);
            webkit_context_menu_item_set_submenu(relabelled, submenu);
            g_object_unref(submenu);
        }
        webkit_context_menu_insert(menu, relabelled, position);
        webkit_context_menu_remove(menu, item);
    }
    TidyMenuSeparators(view);
}

void SetWebContextMenuFilterSwitch(WebContextMenuFilterSwitch enabled) {
    g_switch = enabled;
}

bool IsWebContextMenuFilterOn() {
    const WebContextMenuFilterSwitch enabled = g_switch;
    return enabled && enabled();
}

} // namespace platform
