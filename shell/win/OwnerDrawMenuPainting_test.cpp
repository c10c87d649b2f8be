/*
 * Checks the menu item sizes and places, the label cuts, the reading of labels from GTK widgets
 * and the loading of the menu theme. The OwnerDrawMenuMeasures tests call the arithmetic with
 * plain values and make no widgets, while the others run in the GTK fixture. Expected sizes are
 * written as sums of their parts, so a failure can be traced to the inset, gap or box that
 * changed.
 */
#include "shell/win/OwnerDrawMenuPainting.h"

#include "framework/core/QXMenuModel.h"
#include "framework/core/QXSystemQueries.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/PopupMenuFromTree.h"
#include "shell/win/testing/BarWorld.h"
#include "shell/win/testing/MenuTesting.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The expected sizes below rest on this theme's inset of 8 and item height of 28.
MenuTheme Theme() {
    return shelltest::TestMenuTheme();
}

TEST(OwnerDrawMenuMeasures, ItemSizesAt96And192Dpi) {
    // The sums run in the order insets, text, check box, shortcut, gap or arrow room. From 96 to
    // 192 DPI the insets, the gap and the arrow room double; the text widths, the box and the item
    // height stay, as they are pixels already.
    struct Case {
        const char* what;
        MenuItemContent content;
        float dpi;
        MenuItemSize size;
    } cases[] = {
        {"label", {.hasLabel = true, .textWidth = 50}, 96, {3 * 8 + 50 + 16, 28}},
        {"label", {.hasLabel = true, .textWidth = 50}, 192, {3 * 16 + 50 + 16, 28}},
        {"label and shortcut",
         {.hasLabel = true, .textWidth = 50, .hasShortcut = true, .shortcutWidth = 40},
         96,
         {3 * 8 + 50 + 16 + 40 + 20, 28}},
        {"label and shortcut",
         {.hasLabel = true, .textWidth = 50, .hasShortcut = true, .shortcutWidth = 40},
         192,
         {3 * 16 + 50 + 16 + 40 + 40, 28}},
        {"submenu", {.hasLabel = true, .textWidth = 50, .hasSubmenu = true}, 96, {3 * 8 + 50 + 16 + 16, 28}},
        {"submenu",
         {.hasLabel = true, .textWidth = 50, .hasSubmenu = true},
         192,
         {3 * 16 + 50 + 16 + 32, 28}},
        // Fixed pixel heights, whatever the resolution.
        {"separator", {.separator = true}, 96, {0, 21}},
        {"separator", {.separator = true}, 192, {0, 21}},
        {"separator at a column break", {.separator = true, .hidden = true}, 192, {0, 0}},
        {"no label", {}, 96, {0, 21}},
        {"no label", {}, 192, {0, 21}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasureMenuItem(c.content, Theme(), c.dpi), c.size) << c.what << " at " << c.dpi;
    }
}

TEST(OwnerDrawMenuMeasures, PlacesInsideTheItemFromItsOwnLeftEdge) {
    MenuTheme theme = Theme();
    // With 4 at 144 DPI the scaled inset is 6, so a place that uses the wrong one of the two shows
    // up in the numbers.
    theme.paddingWidth = 4;
    // At 144 dpi the text starts 2 x 6 + 16 right of the item's left edge,
    // the separator line (unscaled insets) 16 + 2 x 4.
    const MenuItemLayout at144 = LayOutMenuItem(28, theme, 144);
    EXPECT_EQ(at144.textX, 28);
    EXPECT_EQ(at144.separatorLeft, 24);
    EXPECT_EQ(at144.separatorRight, 4);
    EXPECT_EQ(at144.checkX, 6);
    EXPECT_EQ(at144.checkY, (28 - 15) / 2);
    EXPECT_EQ(at144.shortcutRight, 6);
}

TEST(OwnerDrawMenuMeasures, LabelCutsWithoutShortcuts) {
    // Covers both cuts alone and together. "A\tB\tC" loses just what follows its last tab, "&Open"
    // keeps a mnemonic that is not in parentheses, and "Go (&G) on" loses its tail with the
    // mnemonic.
    struct Case {
        const wchar_t* label;
        const wchar_t* cut;
    } cases[] = {
        {L"Word\tCtrl+S", L"Word"},     {L"Sort(&S)", L"Sort"},
        {L"Sort(&S)\tCtrl+S", L"Sort"}, {L"A\tB\tC", L"A\tB"},
        {L"Plain", L"Plain"},           {L"&Open", L"&Open"},
        {L"Go (&G) on", L"Go "},        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutMenuItemLabel(c.label), c.cut) << c.label;
    }
}

// The two expressions the cuts were first written with: for labels of a
// usual length the plain scan gives what they give.
std::wstring CutByExpressions(const std::wstring& label) {
    // The greedy first group makes the last tab or mnemonic the one that counts. As '.' matches no
    // line break and the whole text has to match, a label with a break comes back uncut, which
    // IsLineBreak reproduces in the scan.
    static const std::wregex tab(L"(.*)(\\t)(.*)");
    static const std::wregex mnemonic(L"(.*)(\\(\\&.\\))(.*)");
    std::wstring text = label;
    std::wsmatch match;
    if (std::regex_match(text, match, tab)) {
        // `str()` makes a copy before the assignment. The match holds iterators into `text` and is
        // not read again until the next regex_match fills it.
        text = match[1].str();
    }
    if (std::regex_match(text, match, mnemonic)) {
        text = match[1].str();
    }
    return text;
}

TEST(OwnerDrawMenuMeasures, LabelCutsGiveWhatTheExpressionsGive) {
    // Edge cases of "one character between the parentheses": "(&))" is cut to nothing because the
    // character may itself be ')', "((&A))" leaves "(", and "(&AB)" and "(&)" stay whole. The
    // labels with a line break stay whole too, even where a tab follows.
    const wchar_t* labels[] = {
        L"Word\tCtrl+S",
        L"Sort(&S)\tCtrl+S",
        L"A\tB\tC",
        L"\t",
        L"\tLeading",
        L"Trailing\t",
        L"(&A)",
        L"(&A)(&B)",
        L"x(&A)y(&B)z",
        L"(&))",
        L"((&A))",
        L"(&AB)",
        L"(&",
        L"(&)",
        L"Copy (&C)\tCtrl+C",
        L"\u30b3\u30d4\u30fc(&C)",
        L"Two\nlines\tCtrl+T",
        L"Back(&B)\r",
        L"Line\u2028separator(&L)",
        L"(&\n)",
        L"Fish && Chips",
        L"",
    };
    for (const wchar_t* label : labels) {
        EXPECT_EQ(CutMenuItemLabel(label), CutByExpressions(label)) << label;
    }
}

TEST(OwnerDrawMenuMeasures, AVeryLongLabelIsCutWithoutRunningOutOfStack) {
    // Menu labels come from web pages: 100,000 characters, a mnemonic and a
    // shortcut at the end, and one without either.
    const std::wstring body(100000, L'x');
    EXPECT_EQ(CutMenuItemLabel(body + L"(&X)\tCtrl+X"), body);
    EXPECT_EQ(CutMenuItemLabel(body), body);
    // The worst case for the backward search: after the tab is cut it walks over the whole body to
    // a mnemonic at the very start, and nothing is left before it.
    EXPECT_EQ(CutMenuItemLabel(L"(&A)" + body + L"\t"), L"");
}

using OwnerDrawMenuLabels = platform::testing::GtkFixture;

TEST_F(OwnerDrawMenuLabels, ReadFromTheItemsLabelAndAccelerator) {
    // New widgets carry a floating reference. No container takes these items, so the test sinks it
    // and drops each one at the end.
    GtkWidget* mnemonic = g_object_ref_sink(gtk_menu_item_new_with_mnemonic("Sort(_S)"));
    GtkWidget* plain = g_object_ref_sink(gtk_menu_item_new_with_label("Fish & Chips_"));
    GtkWidget* doubled = g_object_ref_sink(gtk_menu_item_new_with_mnemonic("a__b"));
    GtkWidget* shortcut = g_object_ref_sink(gtk_menu_item_new_with_mnemonic("_Save"));
    // Sets the key on the label itself, so AcceleratorText finds it without looking up a closure.
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(shortcut))), GDK_KEY_s,
                              GDK_CONTROL_MASK);
    GtkWidget* separator = g_object_ref_sink(gtk_separator_menu_item_new());
    GtkWidget* empty = g_object_ref_sink(gtk_menu_item_new());

    EXPECT_EQ(GetMenuItemLabel(mnemonic, true), L"Sort(&S)");
    EXPECT_EQ(GetMenuItemLabel(mnemonic, false), L"Sort");
    // Made without mnemonics, so the underscore at the end is plain text, while '&' is still
    // doubled for the menu's form.
    EXPECT_EQ(GetMenuItemLabel(plain, true), L"Fish && Chips_");
    EXPECT_EQ(GetMenuItemLabel(doubled, true), L"a_b");
    EXPECT_EQ(GetMenuItemLabel(shortcut, true), L"&Save\tCtrl+S");
    EXPECT_EQ(GetMenuItemLabel(shortcut, false), L"&Save");
    EXPECT_EQ(GetMenuItemLabel(separator, true), L"");
    // An item made without a label has no child widget to search.
    EXPECT_EQ(GetMenuItemLabel(empty, true), L"");

    // Measured in the menu font: a shortcut widens the item, and without
    // the theme's shortcut flag the item is the word alone.
    MenuTheme theme = Theme();
    const MenuItemSize withShortcut = MeasureMenuItemWidget(shortcut, false, theme);
    theme.drawShortcutText = false;
    const MenuItemSize wordAlone = MeasureMenuItemWidget(shortcut, false, theme);
    EXPECT_EQ(wordAlone.height, 28);
    // More than the gap alone, since the shortcut's own text adds its width as well.
    EXPECT_GT(withShortcut.width, wordAlone.width + ScaleForDPI(20));
    EXPECT_EQ(MeasureMenuItemWidget(empty, false, theme), (MenuItemSize{0, 21}));
    EXPECT_EQ(MeasureMenuItemWidget(separator, true, theme), (MenuItemSize{0, 0}));

    for (GtkWidget* item : {mnemonic, plain, doubled, shortcut, separator, empty}) {
        g_object_unref(item);
    }
}

TEST_F(OwnerDrawMenuLabels, TheProgramsOwnMenusKeepTheirMenuFilesLabels) {
    // The item's label already holds the mnemonic and the tab in the menu's form, so it is
    // expected back unchanged, and cut when the shortcut is not wanted.
    QXMenuFolder root(L"");
    ASSERT_EQ(root.AddItem(std::make_shared<QXMenuItem>(L"Sort(date)", L"Sort(&S)\tCtrl+S")), QXResult::Ok);
    std::vector<std::shared_ptr<IQXMenuItem>> items;
    GtkWidget* menu = g_object_ref_sink(BuildPopupMenu(root, items));
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    ASSERT_NE(children, nullptr);
    GtkWidget* item = GTK_WIDGET(children->data);
    // Frees the list alone; the item belongs to the menu and stays valid until the menu is
    // destroyed below.
    g_list_free(children);
    EXPECT_EQ(GetMenuItemLabel(item, true), L"Sort(&S)\tCtrl+S");
    EXPECT_EQ(GetMenuItemLabel(item, false), L"Sort");
    // Destroying takes the menu apart with its items; the reference sunk above keeps the menu
    // object itself until the unref.
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

} // namespace

namespace {

using OwnerDrawMenuTheme = platform::testing::GtkFixture;

TEST_F(OwnerDrawMenuTheme, LoadsTheMenuKeysOfTheTheme) {
    // The menu theme is shared state that outlives the test, so it is put back at the end for the
    // tests that follow.
    const MenuTheme saved = GetMenuTheme();
    {
        // Lives to the end of the block, and the second load below has to come after it is gone.
        shelltest::BarWorld world(192.0f);
        ASSERT_EQ(LoadMenuTheme(), QXResult::Ok);
        const MenuTheme theme = GetMenuTheme();
        EXPECT_TRUE(theme.custom);
        EXPECT_TRUE(AreCustomMenusEnabled());
        // Heights are scaled once on loading, while the horizontal inset stays at 8 because
        // measuring and layout scale it themselves; scaling it here as well would count the
        // resolution twice.
        EXPECT_EQ(theme.itemHeight, 56) << "28 DIP at 192 DPI";
        EXPECT_EQ(GetMenuRowHeight(), 56);
        EXPECT_EQ(theme.paddingWidth, 8) << "scaled where it is used";
        EXPECT_EQ(theme.paddingHeight, 4);
        EXPECT_EQ(theme.fontPixelHeight, 28);
        EXPECT_FALSE(theme.fontBold);
        EXPECT_TRUE(theme.drawShortcutText);
        EXPECT_FALSE(theme.fontFamily.empty());
        EXPECT_EQ(theme.backgroundColor, 0xffffffu);
        EXPECT_EQ(theme.hoverBackgroundColor, 0xe0f7fau);
        EXPECT_EQ(theme.disabledTextColor, 0x9e9e9eu);
    }
    // Without a theme service every key reads as missing: no custom menus.
    ASSERT_EQ(LoadMenuTheme(), QXResult::Ok);
    EXPECT_FALSE(AreCustomMenusEnabled());
    EXPECT_EQ(GetMenuRowHeight(), 0);
    SetMenuTheme(saved);
}

} // namespace
