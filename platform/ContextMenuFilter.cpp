/*
 * Removes unwanted entries from popup menus that it recognises by their labels. A run hands the
 * menu to each filter in turn, and a filter acts only when all of its identifying labels are
 * present: it deletes its entries, then tidies the separators left behind. Later filters see the
 * menu as already changed, so an early deletion can keep a later filter from matching. The
 * built-in list relies on this order.
 */
#include "platform/ContextMenuFilter.h"

namespace platform {

std::wstring LabelWithoutMnemonic(const std::wstring& label) {
    // The cut also drops what follows the mnemonic, so "Save(&S)..." compares as "Save", without
    // its dots.
    const auto mnemonic = label.find(L"(&");
    return mnemonic == std::wstring::npos ? label : label.substr(0, mnemonic);
}

void TidyMenuSeparators(FilterableMenu& menu) {
    int count = menu.ItemCount();
    if (count <= 0)
        return;
    // If the last entry's kind cannot be read, nothing at all is tidied, not even a leading
    // separator.
    auto last = menu.IsSeparator(count - 1);
    if (!last)
        return;
    if (*last) {
        if (!menu.DeleteItem(count - 1))
            return;
        --count;
    }
    // Working backwards keeps the lower positions valid after a deletion. For [a, -, -, b],
    // position 2 goes because position 1 is a separator too, which leaves [a, -, b]. An early
    // return here also skips the check for a leading separator.
    for (int b = count - 1; b >= 1; --b) {
        const auto here = menu.IsSeparator(b);
        const auto before = menu.IsSeparator(b - 1);
        if (!here || !before)
            return;
        if (*here && *before && !menu.DeleteItem(b))
            return;
    }
    // The menu is counted again because the loop's deletions do not update count, and a menu of
    // one separator is empty by now.
    if (menu.ItemCount() > 0) {
        const auto first = menu.IsSeparator(0);
        if (first && *first)
            (void)menu.DeleteItem(0); // nothing is left to tidy after it either way
    }
}

OwnerDrawMenuDeleteItemElementWithinCatenateLabelString::
    OwnerDrawMenuDeleteItemElementWithinCatenateLabelString(Keys identifying, Keys remove,
                                                            Keys removeWhenGrayed)
    : m_identifying(std::move(identifying)), m_remove(std::move(remove)),
      m_removeWhenGrayed(std::move(removeWhenGrayed)) {}

bool OwnerDrawMenuDeleteItemElementWithinCatenateLabelString::Apply(FilterableMenu& menu, bool& stop) const {
    (void)stop; // these filters never end the run early
    // Tidying belongs to a match: it runs even if no entry was deleted, while a menu that does not
    // match keeps its doubled separators.
    if (MatchesMenu(menu)) {
        DeleteItems(menu);
        TidySeparators(menu);
    }
    return true;
}

bool OwnerDrawMenuDeleteItemElementWithinCatenateLabelString::MatchesMenu(const FilterableMenu& menu) const {
    // Works on a copy from which found labels are crossed off. A repeated label erases nothing the
    // second time, so it cannot stand in for a missing one. With an empty set no erase succeeds,
    // and the filter matches no menu.
    Keys missing = m_identifying;
    const int count = menu.ItemCount();
    for (int position = 0; position < count; ++position) {
        const auto key = menu.ItemKey(position);
        if (!key || missing.erase(LabelWithoutMnemonic(*key)) == 0)
            continue;
        if (missing.empty())
            return true;
    }
    return false;
}

void OwnerDrawMenuDeleteItemElementWithinCatenateLabelString::DeleteItems(FilterableMenu& menu) const {
    // From the back, so the positions still to visit stay where they were.
    for (int position = menu.ItemCount(); position >= 0; --position) {
        // The first round asks for the position just past the end, so ItemKey must answer that
        // with nothing. Separators have no key either and are left to the tidying.
        const auto key = menu.ItemKey(position);
        if (!key)
            continue;
        const std::wstring label = LabelWithoutMnemonic(*key);
        const bool remove =
            m_remove.count(label) != 0 || (m_removeWhenGrayed.count(label) != 0 && menu.IsGrayed(position));
        // An entry that will not go stays as it is; the others are still visited.
        if (remove)
            (void)menu.DeleteItem(position);
    }
}

void ApplyContextMenuFilters(const ContextMenuFilterList& filters, FilterableMenu& menu) {
    for (const auto& filter : filters) {
        bool stop = false;
        // A filter's answer says only that it ran; stop is what ends the run.
        (void)filter->Apply(menu, stop);
        if (stop)
            break;
    }
}

const ContextMenuFilterList& BrowserContextMenuLabelFilters() {
    using Filter = OwnerDrawMenuDeleteItemElementWithinCatenateLabelString;
    // The long edit menu is meant to pass through both edit box filters. The first deletes 要素の検査,
    // which is why the second does not list it as identifying. A delete set may name labels
    // outside the identifying set, such as 再変換; they go if present and are not needed for a match.
    static const ContextMenuFilterList filters = {
        // The edit box.
        std::make_shared<Filter>(Filter::Keys{L"元に戻す", L"切り取り", L"コピー", L"貼り付け", L"削除",
                                              L"すべて選択", L"要素の検査"},
                                 Filter::Keys{L"要素の検査"}, Filter::Keys{L"元に戻す"}),
        // The edit box with reading-order and input-method entries.
        std::make_shared<Filter>(Filter::Keys{L"元に戻す", L"切り取り", L"コピー", L"貼り付け", L"削除",
                                              L"すべて選択", L"右から左に読む", L"Unicode 制御文字の表示",
                                              L"Unicode 制御文字の挿入"},
                                 Filter::Keys{L"右から左に読む", L"Unicode 制御文字の表示",
                                              L"Unicode 制御文字の挿入", L"IME を開く", L"再変換"},
                                 Filter::Keys{L"元に戻す"}),
        // The page.
        std::make_shared<Filter>(
            Filter::Keys{L"前に戻る", L"次に進む", L"コピーしたアドレスに移動",
                         L"コピーしたテキストを使って検索", L"名前を付けて背景を保存", L"背景に設定",
                         L"背景のコピー", L"すべて選択", L"貼り付け", L"ショートカットの作成",
                         L"お気に入りに追加", L"ソースの表示", L"要素の検査"},
            Filter::Keys{L"コピーしたアドレスに移動", L"コピーしたテキストを使って検索", L"貼り付け",
                         L"ショートカットの作成", L"お気に入りに追加", L"要素の検査"},
            Filter::Keys{L"名前を付けて背景を保存", L"背景に設定", L"背景のコピー"}),
        // The link.
        std::make_shared<Filter>(
            Filter::Keys{L"開く", L"新しいタブで開く", L"新しいウィンドウで開く", L"対象をファイルに保存",
                         L"対象を印刷", L"切り取り", L"コピー", L"ショートカットのコピー", L"貼り付け",
                         L"要素の検査", L"お気に入りに追加"},
            Filter::Keys{L"新しいウィンドウで開く", L"対象をファイルに保存", L"対象を印刷", L"要素の検査",
                         L"お気に入りに追加"},
            Filter::Keys{L"切り取り", L"コピー", L"ショートカットのコピー", L"貼り付け"}),
        // The image link.
        std::make_shared<Filter>(
            Filter::Keys{L"リンクを開く", L"リンクを新しいタブで開く", L"リンクを新しいウィンドウで開く",
                         L"対象をファイルに保存", L"対象を印刷", L"画像の表示", L"名前を付けて画像を保存",
                         L"画像をメールで送る", L"画像を印刷する", L"マイ ピクチャへ移動", L"背景に設定"},
            Filter::Keys{L"リンクを新しいウィンドウで開く", L"画像の表示", L"画像をメールで送る",
                         L"画像を印刷する", L"マイ ピクチャへ移動", L"背景に設定", L"要素の検査",
                         L"お気に入りに追加"},
            Filter::Keys{L"リンクを開く", L"リンクを新しいタブで開く", L"対象をファイルに保存", L"対象を印刷",
                         L"切り取り", L"ショートカットのコピー", L"貼り付け"}),
        // The encoding submenu.
        std::make_shared<Filter>(
            Filter::Keys{L"日本語 (自動選択)", L"Unicode (UTF-8)", L"その他",
                         L"ドキュメントの方向 - 左から右", L"ドキュメントの方向 - 右から左"},
            Filter::Keys{L"ドキュメントの方向 - 左から右", L"ドキュメントの方向 - 右から左"}, Filter::Keys{}),
    };
    return filters;
}

} // namespace platform
