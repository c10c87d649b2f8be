#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// A popup menu as the context-menu filters see it: its entries by position,
// each with a key (the text that names it), whether it is a separator and
// whether it is grayed. Toolkit-free; each kind of menu has its own view.
class FilterableMenu {
public:
    virtual ~FilterableMenu() = default;
    virtual int ItemCount() const = 0;
    // The entry's key; nothing for an entry without one (a separator, an
    // entry without text, a position past the end).
    virtual std::optional<std::wstring> ItemKey(int position) const = 0;
    // Whether the entry is a separator; nothing when its kind cannot be read.
    virtual std::optional<bool> IsSeparator(int position) const = 0;
    virtual bool IsGrayed(int position) const = 0;
    // Removes the entry (and anything below it) for good.
    virtual bool DeleteItem(int position) = 0;
};

// A menu entry's label as the filters compare it: everything from the first
// "(&" on is cut, so "Copy(&C)" reads as "Copy".
std::wstring LabelWithoutMnemonic(const std::wstring& label);

// Drops separators that stand at either end of the menu or right after
// another one. The last entry goes first when it is a separator, then the
// doubled ones from the back, then a leading one: [item, separator,
// separator] keeps one separator. An entry whose kind cannot be read ends
// the tidying there.
void TidyMenuSeparators(FilterableMenu& menu);

// One filter over a menu. Filters run in list order, each on the menu as the
// ones before it left it, until one sets `stop`.
class OwnerDrawMenuDeleteItemElementBase {
public:
    virtual ~OwnerDrawMenuDeleteItemElementBase() = default;
    virtual void TidySeparators(FilterableMenu& menu) const { TidyMenuSeparators(menu); }
    virtual bool Apply(FilterableMenu& menu, bool& stop) const = 0;
};

// A filter that knows its menu by a set of keys that must all be there. On
// such a menu it deletes the entries of its delete set, and the entries of
// its grayed set that are grayed, from the last position to the first, then
// tidies the separators. Keys are compared exactly, after the mnemonic cut.
class OwnerDrawMenuDeleteItemElementWithinCatenateLabelString : public OwnerDrawMenuDeleteItemElementBase {
public:
    using Keys = std::set<std::wstring>;

    OwnerDrawMenuDeleteItemElementWithinCatenateLabelString(Keys identifying, Keys remove,
                                                            Keys removeWhenGrayed);

    bool Apply(FilterableMenu& menu, bool& stop) const override;
    bool MatchesMenu(const FilterableMenu& menu) const;
    void DeleteItems(FilterableMenu& menu) const;

private:
    Keys m_identifying;
    Keys m_remove;
    Keys m_removeWhenGrayed;
};

using ContextMenuFilterList = std::vector<std::shared_ptr<const OwnerDrawMenuDeleteItemElementBase>>;

// Runs every filter of `filters` on `menu` in order, until one sets stop.
void ApplyContextMenuFilters(const ContextMenuFilterList& filters, FilterableMenu& menu);

// The filters of the browser's Japanese context menus, keyed by label: the
// edit box, the edit box with reading-order and input-method entries, the
// page, the link, the image link and the encoding submenu. Made once;
// read-only afterwards, so any thread may use it.
const ContextMenuFilterList& BrowserContextMenuLabelFilters();

} // namespace platform
