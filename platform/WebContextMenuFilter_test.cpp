/*
 * Builds small WebKit context menus from lists of entries, runs a filter on them in place and
 * compares what is left with an expected list. Both sides are turned into wide-string keys first,
 * the real menu by asking WebKit about its items and the expected list straight from its entries,
 * so the two Keys overloads must spell an entry alike. The parameterised cases drive
 * FilterWebContextMenu with a hit-test context. The last test drives FilterProgramPageContextMenu
 * with a label function and also reads back the labels. Order counts in these comparisons,
 * separators included.
 */
#include "platform/WebContextMenuFilter.h"

#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// One entry of a menu built for a test: a stock action (grayed or not), a
// separator, or an entry of the page's own.
struct Entry {
    // NO_ACTION with no custom label stands for a separator, which is why a default-made entry is
    // one.
    WebKitContextMenuAction action = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
    // Read by MakeItem for stock entries alone. Neither Keys overload looks at it, so a comparison
    // does not tell a grayed entry from a working one.
    bool grayed = false;
    // When set, it decides the kind of entry before the action is looked at. It serves both as the
    // label and as the name of the GAction, and the entry keeps just the pointer, so pass string
    // literals.
    const char* custom = nullptr;
};

constexpr Entry kSeparator{};
Entry Stock(WebKitContextMenuAction action) {
    return {action};
}
Entry Grayed(WebKitContextMenuAction action) {
    return {action, true};
}
// The CUSTOM action is set for clarity of the entry; MakeItem and Keys go by the label being
// non-null.
Entry Custom(const char* label) {
    return {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, false, label};
}

// Tries the custom label first, then the separator, and takes the rest as stock actions. The new
// item has a floating reference, which the menu takes over when the item is appended.
WebKitContextMenuItem* MakeItem(const Entry& entry) {
    if (entry.custom) {
        // The name given here is what Keys reads back from the finished menu, so it must be the
        // same text that the expected entry holds.
        GSimpleAction* action = g_simple_action_new(entry.custom, nullptr);
        WebKitContextMenuItem* item =
            webkit_context_menu_item_new_from_gaction(G_ACTION(action), entry.custom, nullptr);
        // The item holds its own reference to the action, so the one from g_simple_action_new is
        // given up here.
        g_object_unref(action);
        return item;
    }
    if (entry.action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION)
        return webkit_context_menu_item_new_separator();
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_stock_action(entry.action);
    // An entry is grayed by disabling its GAction, the same state that the filters ask for with
    // g_action_get_enabled.
    if (entry.grayed) {
        GAction* action = webkit_context_menu_item_get_gaction(item);
        // An ASSERT cannot be used in a function that returns a value. The EXPECT records the
        // failure and the check after it keeps the cast from being made on another kind of action.
        EXPECT_TRUE(G_IS_SIMPLE_ACTION(action));
        if (G_IS_SIMPLE_ACTION(action))
            g_simple_action_set_enabled(G_SIMPLE_ACTION(action), FALSE);
    }
    return item;
}

// Appends in list order, so positions in the menu match the vector. The caller owns the returned
// menu and must unref it.
WebKitContextMenu* MakeMenu(const std::vector<Entry>& entries) {
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (const Entry& entry : entries)
        webkit_context_menu_append(menu, MakeItem(entry));
    return menu;
}

// The menu as keys: "-" a separator, the page's own entries by label.
std::vector<std::wstring> Keys(WebKitContextMenu* menu) {
    std::vector<std::wstring> keys;
    // The list and its items belong to the menu and are not freed here. Submenus are not entered.
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(node->data);
        // Separators and custom entries are told apart before the stock key is asked for, because
        // WebContextMenuActionKey gives an empty string for NO_ACTION and for CUSTOM alike.
        if (webkit_context_menu_item_is_separator(item)) {
            keys.push_back(L"-");
        } else if (webkit_context_menu_item_get_stock_action(item) == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
            const char* name = g_action_get_name(webkit_context_menu_item_get_gaction(item));
            // Widens the name char by char, which is right for plain ASCII names such as "share",
            // giving "page:share".
            keys.push_back(L"page:" + std::wstring(name, name + std::char_traits<char>::length(name)));
        } else {
            keys.push_back(WebContextMenuActionKey(webkit_context_menu_item_get_stock_action(item)));
        }
    }
    return keys;
}

// The expected side of a comparison. Custom("share") becomes "page:share", kSeparator becomes "-"
// and Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) becomes "open_link", just as the overload for a
// real menu spells them.
std::vector<std::wstring> Keys(const std::vector<Entry>& entries) {
    std::vector<std::wstring> keys;
    for (const Entry& entry : entries) {
        if (entry.custom)
            keys.push_back(
                L"page:" +
                std::wstring(entry.custom, entry.custom + std::char_traits<char>::length(entry.custom)));
        else
            keys.push_back(entry.action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                               ? L"-"
                               : WebContextMenuActionKey(entry.action));
    }
    return keys;
}

struct WebFilterCase {
    // Becomes part of the test's name, so it must be unique among the cases and made of letters,
    // digits or underscores.
    const char* name;
    unsigned context;
    std::vector<Entry> menu;
    // What is left after the removals and after the separators are tidied.
    std::vector<Entry> expected;
};

// Also serves the TEST_F at the end, which has no parameter and so must not call GetParam.
class WebContextMenuFilterTest : public testing::GtkFixture,
                                 public ::testing::WithParamInterface<WebFilterCase> {};

TEST_P(WebContextMenuFilterTest, RemovesByStockAction) {
    WebKitContextMenu* menu = MakeMenu(GetParam().menu);
    FilterWebContextMenu(menu, GetParam().context);
    // An EXPECT rather than an ASSERT, so a mismatch still reaches the unref below.
    EXPECT_EQ(Keys(menu), Keys(GetParam().expected));
    g_object_unref(menu);
}

constexpr unsigned kDocument = WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT;
// Carries the document bit besides the link bit. FitsContext tests required and refused bits
// alone, so the extra bit changes nothing.
constexpr unsigned kLink = kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK;
// The image bit shuts out the link filter, which refuses it, and lets in the image-link filter,
// which requires both bits.
constexpr unsigned kImageLink = kLink | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE;
constexpr unsigned kEditable = kDocument | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE;

// The four actions by which the link filter knows its menu; a link case that lacked one would not
// test that filter.
const std::vector<Entry> kLinkEntries = {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
                                         Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
                                         Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
                                         Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD)};

// Takes the first list by value, so the shared kLinkEntries is copied and stays as it was.
std::vector<Entry> Join(std::vector<Entry> a, const std::vector<Entry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In "Link", the new window, download and inspector entries and the grayed cut and paste go, which
// leaves open, copy link, separator, copy, separator, share. In "Page", the inspector goes and the
// separator before it, now last, is tidied away. "UnknownMenuStaysWhole" keeps even its double
// separator, since tidying comes with a filter that knows the menu. In "EditBox", the first filter
// takes the inspector and the second the input methods and Unicode. The lambda at the end names
// the tests after the cases.
INSTANTIATE_TEST_SUITE_P(
    Menus, WebContextMenuFilterTest,
    ::testing::Values(
        // Grayed cut and paste go, the working copy and copy-link stay; a
        // new window and the download go whatever their state.
        WebFilterCase{"Link",
                      kLink,
                      Join(kLinkEntries,
                           {kSeparator, Grayed(WEBKIT_CONTEXT_MENU_ACTION_CUT),
                            Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY), Grayed(WEBKIT_CONTEXT_MENU_ACTION_PASTE),
                            kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT), Custom("share")}),
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY), kSeparator, Custom("share")}},
        WebFilterCase{"LinkWithGrayedCopyLink",
                      kLink,
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
                       Grayed(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD)},
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK)}},
        // An image link keeps its link's download unless it is grayed; the
        // link filter leaves it alone.
        WebFilterCase{"ImageLink",
                      kImageLink,
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD)},
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD)}},
        WebFilterCase{"ImageLinkWithGrayedOpenAndDownload",
                      kImageLink,
                      {Grayed(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
                       Grayed(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK)},
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK)}},
        WebFilterCase{"Page",
                      kDocument,
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD), Stock(WEBKIT_CONTEXT_MENU_ACTION_RELOAD),
                       kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_RELOAD)}},
        // A page menu WebKit did not make with back and forward is not known
        // as one: nothing goes.
        WebFilterCase{"UnknownMenuStaysWhole",
                      kDocument,
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_RELOAD), kSeparator, kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_RELOAD), kSeparator, kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)}},
        // Both edit-box filters match: the inspector, input methods and
        // Unicode entries go.
        WebFilterCase{"EditBox",
                      kEditable,
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_CUT), Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_PASTE), Stock(WEBKIT_CONTEXT_MENU_ACTION_DELETE),
                       kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_UNICODE), kSeparator,
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
                      {Stock(WEBKIT_CONTEXT_MENU_ACTION_CUT), Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY),
                       Stock(WEBKIT_CONTEXT_MENU_ACTION_PASTE), Stock(WEBKIT_CONTEXT_MENU_ACTION_DELETE),
                       kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)}},
        // The same entries outside an edit box are no edit-box menu.
        WebFilterCase{
            "EditEntriesOutsideAnEditBox",
            kDocument,
            {Stock(WEBKIT_CONTEXT_MENU_ACTION_CUT), Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY),
             Stock(WEBKIT_CONTEXT_MENU_ACTION_PASTE), Stock(WEBKIT_CONTEXT_MENU_ACTION_DELETE),
             Stock(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL), Stock(WEBKIT_CONTEXT_MENU_ACTION_UNICODE)},
            {Stock(WEBKIT_CONTEXT_MENU_ACTION_CUT), Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY),
             Stock(WEBKIT_CONTEXT_MENU_ACTION_PASTE), Stock(WEBKIT_CONTEXT_MENU_ACTION_DELETE),
             Stock(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL), Stock(WEBKIT_CONTEXT_MENU_ACTION_UNICODE)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no fixture, as the key comes from GLib's enum class: the name loses its common prefix and
// is put in lower case.
TEST(WebContextMenuFilter, ActionKeysAreTheActionNames) {
    EXPECT_EQ(WebContextMenuActionKey(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
              L"open_link_in_new_window");
    EXPECT_EQ(WebContextMenuActionKey(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT), L"inspect_element");
    // The empty key matters to the filters: ItemKey turns it into no key, so such entries cannot
    // be matched by a stock action.
    EXPECT_EQ(WebContextMenuActionKey(WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION), L"");
    EXPECT_EQ(WebContextMenuActionKey(WEBKIT_CONTEXT_MENU_ACTION_CUSTOM), L"");
}

// The program's own pages: what moves the page, opens a window, saves
// through the engine or copies an address goes, and so do grayed entries
// and those the program has no words for, custom entries among them (the
// engine's newer entries come as custom ones, in its own words); what stays
// carries the program's label.
TEST_F(WebContextMenuFilterTest, ProgramPagesKeepOnlyWhatLeavesTheUserThereInTheProgramsWords) {
    // An empty answer means the program does not offer the entry. That is how input methods,
    // Unicode and the custom entry go in the cases below.
    const WebContextMenuLabels labels = [](WebKitContextMenuAction action) -> std::string {
        switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return "Program copy";
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return "Program select all";
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
            return "Program copy image";
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: // named, and still never offered
            return "Program back";
        default:
            return {};
        }
    };
    const struct {
        const char* what;
        std::vector<Entry> menu;
        std::vector<Entry> expected;
        // One string for each entry left, with "" in a separator's place, so it must be as long as
        // the expected list.
        std::vector<std::string> labels;
    } cases[] = {
        {"page",
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK), Stock(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD),
          Stock(WEBKIT_CONTEXT_MENU_ACTION_STOP), Stock(WEBKIT_CONTEXT_MENU_ACTION_RELOAD)},
         {},
         {}},
        {"photo",
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW),
          Stock(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK),
          Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD),
          Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD)},
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD)},
         {"Program copy image"}},
        {"link with selected text",
         Join(kLinkEntries, {kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY)}),
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY)},
         {"Program copy"}},
        {"edit box",
         {Grayed(WEBKIT_CONTEXT_MENU_ACTION_CUT), Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY),
          Grayed(WEBKIT_CONTEXT_MENU_ACTION_PASTE), kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL),
          kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS),
          Stock(WEBKIT_CONTEXT_MENU_ACTION_UNICODE)},
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY), kSeparator, Stock(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)},
         {"Program copy", "", "Program select all"}},
        {"selected text",
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY), Custom("copy-link-with-highlight")},
         {Stock(WEBKIT_CONTEXT_MENU_ACTION_COPY)},
         {"Program copy"}},
    };
    // In "edit box", cut and paste go as grayed, input methods and Unicode for want of a label,
    // and the separator left at the end is tidied, which gives copy, separator, select all. In
    // "link with selected text", the four link entries go and the separator left in front goes
    // with them.
    for (const auto& c : cases) {
        WebKitContextMenu* menu = MakeMenu(c.menu);
        FilterProgramPageContextMenu(menu, labels);
        // A relabelled entry is a new item, so equal keys also show that it kept its stock action.
        EXPECT_EQ(Keys(menu), Keys(c.expected)) << c.what;
        std::vector<std::string> shown;
        for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
            auto* item = static_cast<WebKitContextMenuItem*>(node->data);
            if (webkit_context_menu_item_is_separator(item)) {
                // Keeps the positions in step with the expected labels.
                shown.emplace_back();
                continue;
            }
            // The label the menu will show.
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            GtkAction* action = webkit_context_menu_item_get_action(item);
            // GAction has no label, so it is read through the deprecated GtkAction, with the
            // compiler's warnings silenced around it. The text is copied into a string before the
            // menu is released.
            const char* label = action ? gtk_action_get_label(action) : nullptr;
            G_GNUC_END_IGNORE_DEPRECATIONS
            shown.emplace_back(label ? label : "");
        }
        EXPECT_EQ(shown, c.labels) << c.what;
        g_object_unref(menu);
    }
}

} // namespace
} // namespace platform
