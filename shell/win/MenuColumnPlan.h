#pragma once

#include <climits>
#include <vector>

// The column plan of a popup menu that is taller than the screen: how many
// entries go into each column. Separators inside a column count as entries;
// the separator at which a column ends does not (it stays, hidden, at the end
// of the column before). Toolkit-free.

// The rows that fit on a monitor `monitorHeight` pixels high with items
// `itemHeight` pixels high; INT_MAX when either is 0 or less.
int GetMaxMenuRows(int monitorHeight, int itemHeight);

// The runs of items between separators, in order: at every separator the
// count so far is appended and restarted at 0 (a separator at the top or
// right after another appends 0); after the last item the count is appended
// when it is not 0.
std::vector<int> CountMenuGroups(const std::vector<bool>& isSeparator);

// Every count above `maxRows` is replaced in place by p parts, p = ceil(c /
// maxRows), so no part is taller than `maxRows`; the parts differ by at most
// one, the larger ones first (91 with 45 rows: 31, 30, 30).
void SplitMenuGroups(int maxRows, std::vector<int>& counts);

// From the first count on, a count and the next one merge (with the
// separator between them, current + next + 1) while that still fits in
// `maxRows`.
void MergeMenuGroups(int maxRows, std::vector<int>& counts);

// CountMenuGroups, SplitMenuGroups and MergeMenuGroups in a row.
std::vector<int> PlanMenuColumns(const std::vector<bool>& isSeparator, int maxRows);

// Where each item goes in the menu's grid. An item starts a new column when
// the plan's column before is full, unless it is a separator: that one stays
// at the end of the column before and is hidden (measured 0 high), so no
// separator shows at the top or bottom of a column. An item that starts a
// column of its own already (`ownBreak`, the menu's own column breaks; may be
// empty) starts one here too, without moving on in the plan.
struct MenuItemPlace {
    int column = 0;
    int row = 0;
    bool hidden = false;
    bool operator==(const MenuItemPlace&) const = default;
};
std::vector<MenuItemPlace> PlaceMenuItems(const std::vector<bool>& isSeparator, const std::vector<int>& plan,
                                          const std::vector<bool>& ownBreak = {});
