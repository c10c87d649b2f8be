/*
 * Checks the label filters and the separator tidying against a menu held as a list of strings. The
 * model implements the same interface the filters use on real menus, so a case is just a list
 * before and a list after. Filter cases run the whole built-in list through Filtered, which also
 * covers how one filter's deletions affect the next. Tidy cases call the tidying directly, and the
 * last tests cover an empty identifying set and the mnemonic cut.
 */
#include "platform/ContextMenuFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A menu written as a list of texts: "-" a separator, "~text" a grayed entry,
// "?" an entry whose kind cannot be read, "" an entry without text.
class MenuModel : public FilterableMenu {
public:
    explicit MenuModel(std::vector<std::wstring> entries) : m_entries(std::move(entries)) {}

    int ItemCount() const override { return static_cast<int>(m_entries.size()); }
    // Hands out the label without the "~" mark, so a grayed entry compares equal to an enabled one
    // and its state is told only by IsGrayed. A "?" entry still has a key, since only its kind is
    // unreadable.
    std::optional<std::wstring> ItemKey(int position) const override {
        if (!Valid(position) || IsSeparatorText(position) || m_entries[position].empty())
            return std::nullopt;
        const std::wstring& text = m_entries[position];
        return text[0] == L'~' ? text.substr(1) : text;
    }
    // Gives nothing both for "?" and for a position outside the list, the two cases in which
    // tidying has to stop.
    std::optional<bool> IsSeparator(int position) const override {
        if (!Valid(position) || m_entries[position] == L"?")
            return std::nullopt;
        return IsSeparatorText(position);
    }
    bool IsGrayed(int position) const override {
        return Valid(position) && !m_entries[position].empty() && m_entries[position][0] == L'~';
    }
    // Later entries move down by one, as the filters expect when they delete from the back.
    bool DeleteItem(int position) override {
        if (!Valid(position))
            return false;
        m_entries.erase(m_entries.begin() + position);
        return true;
    }

    const std::vector<std::wstring>& Entries() const { return m_entries; }

private:
    bool Valid(int position) const { return position >= 0 && position < ItemCount(); }
    // Indexes without a range check, so callers must ask Valid first.
    bool IsSeparatorText(int position) const { return m_entries[position] == L"-"; }

    std::vector<std::wstring> m_entries;
};

// Takes the list by value, so the shared menu constants stay unchanged from case to case.
std::vector<std::wstring> Filtered(std::vector<std::wstring> entries) {
    MenuModel menu(std::move(entries));
    ApplyContextMenuFilters(BrowserContextMenuLabelFilters(), menu);
    return menu.Entries();
}

using Entries = std::vector<std::wstring>;

// The link menu: "新しいウィンドウで開く" goes whatever its state; of the
// entries that go only when grayed, the grayed ones go and the enabled copy
// stays; mnemonics do not hide a label.
const Entries kLinkMenu = {L"開く(&O)",
                           L"新しいタブで開く(&W)",
                           L"新しいウィンドウで開く(&N)",
                           L"-",
                           L"対象をファイルに保存(&A)",
                           L"対象を印刷(&P)",
                           L"-",
                           L"~切り取り",
                           L"コピー(&C)",
                           L"ショートカットのコピー(&T)",
                           L"~貼り付け(&P)",
                           L"-",
                           L"要素の検査(&L)",
                           L"-",
                           L"お気に入りに追加(&F)..."};

// Holds the identifying labels of both edit box filters, so whether the second one matches depends
// only on what the first one removed.
const Entries kEditBoth = {L"元に戻す(&U)",
                           L"-",
                           L"切り取り(&T)",
                           L"コピー(&C)",
                           L"貼り付け(&P)",
                           L"削除(&D)",
                           L"-",
                           L"すべて選択(&A)",
                           L"-",
                           L"右から左に読む(&R)",
                           L"Unicode 制御文字の表示(&S)",
                           L"Unicode 制御文字の挿入(&I)",
                           L"IME を開く(&O)",
                           L"再変換(&V)",
                           L"-",
                           L"要素の検査(&L)"};

// Marks entries by their label without the mnemonic: L"元に戻す" finds "元に戻す(&U)" and turns it into
// "~元に戻す(&U)". A label that is not in the list changes nothing, and the case would then run on an
// enabled menu.
Entries Grayed(Entries entries, const std::wstring& label) {
    for (auto& entry : entries)
        if (LabelWithoutMnemonic(entry) == label)
            entry = L"~" + entry;
    return entries;
}

// The name becomes part of the test's name, so it has to be unique within the suite and made of
// letters and digits.
struct FilterCase {
    const char* name;
    Entries menu;
    Entries expected;
};

class BrowserLabelFilters : public ::testing::TestWithParam<FilterCase> {};

// The lists are compared whole, so a wrong deletion, a missed one and a stray separator all fail
// the case.
TEST_P(BrowserLabelFilters, DeleteWhatTheMatchingFiltersList) {
    EXPECT_EQ(Filtered(GetParam().menu), GetParam().expected);
}

// In the link case the deletions leave [開く, 新しいタブで開く, -, -, コピー, ショートカットのコピー, -, -]. Tidying drops
// the last separator, then one of the first pair, and the single one at the end stays. In the
// image link case 対象を印刷 stays because it is enabled, while the grayed 対象をファイルに保存 goes. The last
// case has ten of the link filter's eleven identifying labels; only お気に入りに追加 is absent, and that
// is enough to leave the menu alone.
INSTANTIATE_TEST_SUITE_P(
    Menus, BrowserLabelFilters,
    ::testing::Values(
        FilterCase{
            "LinkDeletesGrayedOnly",
            kLinkMenu,
            // The trailing separator goes once, before the doubled ones, so the
            // pair left at the end keeps one.
            {L"開く(&O)", L"新しいタブで開く(&W)", L"-", L"コピー(&C)", L"ショートカットのコピー(&T)", L"-"}},
        // Filter 1 takes the grayed undo away, so filter 2 no longer finds
        // all of its labels and its entries stay.
        FilterCase{"EditBoxGrayedUndoStopsTheSecondFilter",
                   Grayed(kEditBoth, L"元に戻す"),
                   {L"切り取り(&T)", L"コピー(&C)", L"貼り付け(&P)", L"削除(&D)", L"-", L"すべて選択(&A)",
                    L"-", L"右から左に読む(&R)", L"Unicode 制御文字の表示(&S)", L"Unicode 制御文字の挿入(&I)",
                    L"IME を開く(&O)", L"再変換(&V)"}},
        FilterCase{"EditBoxEnabledUndoBothFiltersMatch",
                   kEditBoth,
                   {L"元に戻す(&U)", L"-", L"切り取り(&T)", L"コピー(&C)", L"貼り付け(&P)", L"削除(&D)", L"-",
                    L"すべて選択(&A)"}},
        FilterCase{"PageWithMoreEntriesKeepsTheUnlisted",
                   {L"前に戻る(&B)",
                    L"次に進む(&O)",
                    L"-",
                    L"コピーしたアドレスに移動",
                    L"コピーしたテキストを使って検索",
                    L"-",
                    L"~名前を付けて背景を保存(&S)...",
                    L"背景に設定(&G)",
                    L"~背景のコピー(&C)",
                    L"-",
                    L"すべて選択(&A)",
                    L"貼り付け(&P)",
                    L"-",
                    L"ショートカットの作成(&T)",
                    L"お気に入りに追加(&F)...",
                    L"ソースの表示(&V)",
                    L"-",
                    L"エンコード(&E)",
                    L"-",
                    L"印刷(&I)...",
                    L"-",
                    L"要素の検査(&L)",
                    L"-",
                    L"プロパティ(&R)"},
                   {L"前に戻る(&B)", L"次に進む(&O)", L"-", L"背景に設定(&G)", L"-", L"すべて選択(&A)", L"-",
                    L"ソースの表示(&V)", L"-", L"エンコード(&E)", L"-", L"印刷(&I)...", L"-",
                    L"プロパティ(&R)"}},
        FilterCase{"ImageLink",
                   {L"リンクを開く(&O)", L"リンクを新しいタブで開く(&W)",
                    L"リンクを新しいウィンドウで開く(&N)", L"~対象をファイルに保存(&A)...", L"対象を印刷(&P)",
                    L"-", L"画像の表示(&H)", L"名前を付けて画像を保存(&S)...", L"画像をメールで送る(&E)...",
                    L"画像を印刷する(&I)...", L"マイ ピクチャへ移動(&G)", L"背景に設定(&G)", L"-",
                    L"~切り取り", L"コピー(&C)", L"~ショートカットのコピー(&T)", L"~貼り付け(&P)", L"-",
                    L"要素の検査(&L)"},
                   {L"リンクを開く(&O)", L"リンクを新しいタブで開く(&W)", L"対象を印刷(&P)", L"-",
                    L"名前を付けて画像を保存(&S)...", L"-", L"コピー(&C)"}},
        FilterCase{"EncodingSubmenu",
                   {L"日本語 (自動選択)", L"-", L"Unicode (UTF-8)", L"その他", L"-",
                    L"ドキュメントの方向 - 左から右", L"ドキュメントの方向 - 右から左"},
                   {L"日本語 (自動選択)", L"-", L"Unicode (UTF-8)", L"その他"}},
        // Another language matches no filter, separators and all.
        FilterCase{"EnglishMenuStaysWhole",
                   {L"Open", L"Open in new window", L"-", L"-", L"Inspect element", L"-"},
                   {L"Open", L"Open in new window", L"-", L"-", L"Inspect element", L"-"}},
        // One identifying label short: nothing is touched.
        FilterCase{
            "MissingOneIdentifyingLabel",
            {L"開く", L"新しいタブで開く", L"新しいウィンドウで開く", L"対象をファイルに保存", L"対象を印刷",
             L"切り取り", L"コピー", L"ショートカットのコピー", L"貼り付け", L"要素の検査"},
            {L"開く", L"新しいタブで開く", L"新しいウィンドウで開く", L"対象をファイルに保存", L"対象を印刷",
             L"切り取り", L"コピー", L"ショートカットのコピー", L"貼り付け", L"要素の検査"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Kept apart from FilterCase because these menus go to TidyMenuSeparators alone, with no label
// matching before it.
struct TidyCase {
    const char* name;
    Entries menu;
    Entries expected;
};

class TidySeparators : public ::testing::TestWithParam<TidyCase> {};

TEST_P(TidySeparators, DropsSeparatorsAtTheEndsAndDoubled) {
    MenuModel menu(GetParam().menu);
    TidyMenuSeparators(menu);
    EXPECT_EQ(menu.Entries(), GetParam().expected);
}

// Three separators take all three steps: the last goes first, then the second of the remaining
// pair, then the one left at the front. In [-, ?, -, -, a] the pair at positions 2 and 3 is
// reduced before the walk compares position 2 with the unreadable entry; it returns there, so the
// leading separator stays.
INSTANTIATE_TEST_SUITE_P(
    Menus, TidySeparators,
    ::testing::Values(TidyCase{"Doubled", {L"a", L"-", L"-", L"b"}, {L"a", L"-", L"b"}},
                      TidyCase{"Leading", {L"-", L"a"}, {L"a"}}, TidyCase{"Trailing", {L"a", L"-"}, {L"a"}},
                      // The trailing one goes once, before the doubled ones.
                      TidyCase{"TrailingDoubled", {L"a", L"-", L"-"}, {L"a", L"-"}},
                      TidyCase{"OnlySeparators", {L"-", L"-", L"-"}, {}}, TidyCase{"Empty", {}, {}},
                      // An entry whose kind cannot be read ends the tidying.
                      TidyCase{
                          "UnreadableKindStops", {L"-", L"?", L"-", L"-", L"a"}, {L"-", L"?", L"-", L"a"}},
                      TidyCase{"UnreadableLastStopsAtOnce", {L"-", L"a", L"?"}, {L"-", L"a", L"?"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The delete set names an entry that is in the menu, so the unchanged list shows that the failed
// match held the deletion back. Apply still returns true, because its result does not tell whether
// the menu matched.
TEST(ContextMenuFilter, EmptyIdentifyingSetNeverMatches) {
    OwnerDrawMenuDeleteItemElementWithinCatenateLabelString filter({}, {L"a"}, {});
    MenuModel menu({L"a", L"b"});
    EXPECT_FALSE(filter.MatchesMenu(menu));
    bool stop = false;
    EXPECT_TRUE(filter.Apply(menu, stop));
    EXPECT_FALSE(stop);
    EXPECT_EQ(menu.Entries(), (Entries{L"a", L"b"}));
}

// Both characters are needed for a cut: a bracket without an ampersand stays, and so does an
// ampersand without a bracket. With two mnemonics the first one decides, so "a(&b)(&c)" becomes
// "a".
TEST(ContextMenuFilter, MnemonicCutAtTheFirstParenthesisAmpersand) {
    EXPECT_EQ(LabelWithoutMnemonic(L"コピー(&C)"), L"コピー");
    EXPECT_EQ(LabelWithoutMnemonic(L"a(&b)(&c)"), L"a");
    EXPECT_EQ(LabelWithoutMnemonic(L"a (b)"), L"a (b)");
    EXPECT_EQ(LabelWithoutMnemonic(L"&Copy"), L"&Copy");
}

} // namespace
} // namespace platform
