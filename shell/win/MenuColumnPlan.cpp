/*
 * Breaks a tall popup menu into columns and gives every item its place. The separator flags become
 * run lengths, these become column heights no taller than the limit where one is set, and a second
 * walk over the same flags turns the heights into grid positions. The functions share no state;
 * the plan must list its columns in item order.
 */
#include "shell/win/MenuColumnPlan.h"

#include <cstddef>
#include <cstdint>

int GetMaxMenuRows(int monitorHeight, int itemHeight) {
    if (monitorHeight <= 0 || itemHeight <= 0) {
        return INT_MAX;
    }
    // An item taller than the monitor still gets a row of its own.
    const int rows = monitorHeight / itemHeight;
    // Never 0, which SplitMenuGroups would take as no limit: 20 / 24 gives 0 and so 1 row.
    return rows > 0 ? rows : 1;
}

std::vector<int> CountMenuGroups(const std::vector<bool>& isSeparator) {
    std::vector<int> counts;
    int count = 0;
    for (const bool separator : isSeparator) {
        if (separator) {
            counts.push_back(count);
            count = 0;
        } else {
            ++count;
        }
    }
    // "ii-" gives {2}, without a trailing 0.
    if (count != 0) {
        counts.push_back(count);
    }
    return counts;
}

void SplitMenuGroups(int maxRows, std::vector<int>& counts) {
    // Also keeps the division below from dividing by zero.
    if (maxRows <= 0) {
        return;
    }
    std::vector<int> split;
    split.reserve(counts.size());
    for (const int count : counts) {
        if (count <= maxRows) {
            split.push_back(count);
            continue;
        }
        // Rounds up without a sum that could overflow. For 91 in 45 rows: 2 + 1 = 3 parts of 30,
        // with 1 left over for the first.
        const int parts = count / maxRows + (count % maxRows != 0 ? 1 : 0);
        const int each = count / parts;
        const int larger = count - parts * each;
        for (int i = 0; i < parts; ++i) {
            split.push_back(each + (i < larger ? 1 : 0));
        }
    }
    counts.swap(split);
}

void MergeMenuGroups(int maxRows, std::vector<int>& counts) {
    std::size_t current = 0;
    while (current + 1 < counts.size()) {
        // Added in 64 bits, as two large counts could overflow an int.
        const std::int64_t merged =
            static_cast<std::int64_t>(counts[current]) + static_cast<std::int64_t>(counts[current + 1]) + 1;
        if (merged <= maxRows) {
            // The position stays, so the merged column is tried against the next count too. {10,
            // 40, 3} in 45: 51 is too tall, move on, 44 fits, giving {10, 44}.
            counts[current] = static_cast<int>(merged);
            counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(current) + 1);
        } else {
            ++current;
        }
    }
}

std::vector<int> PlanMenuColumns(const std::vector<bool>& isSeparator, int maxRows) {
    std::vector<int> plan = CountMenuGroups(isSeparator);
    SplitMenuGroups(maxRows, plan);
    MergeMenuGroups(maxRows, plan);
    return plan;
}

std::vector<MenuItemPlace> PlaceMenuItems(const std::vector<bool>& isSeparator, const std::vector<int>& plan,
                                          const std::vector<bool>& ownBreak) {
    std::vector<MenuItemPlace> places;
    places.reserve(isSeparator.size());
    std::size_t planColumn = 0; // the plan's column the walk is in
    int planRow = 0;            // entries of that column so far
    int column = 0;             // the grid's column
    int row = 0;                // the grid's next row in it
    for (std::size_t i = 0; i < isSeparator.size(); ++i) {
        const bool separator = isSeparator[i];
        // The list may be empty or shorter than the menu.
        if (i > 0 && i < ownBreak.size() && ownBreak[i]) {
            ++column;
            row = 0;
        }
        const bool full = planColumn < plan.size() && planRow >= plan[planColumn];
        MenuItemPlace place;
        if (!full) {
            ++planRow;
        } else if (separator) {
            // planRow stays as it is, so the column is still full and the next item opens a new
            // one.
            place.hidden = true;
        } else if (planColumn + 1 < plan.size()) {
            ++planColumn;
            planRow = 1;
            // After an own break at this same item the grid column is already new; another step
            // would leave an empty one.
            if (row > 0) {
                ++column;
                row = 0;
            }
        } else {
            // More items than the plan holds stay in its last column.
            ++planRow;
        }
        place.column = column;
        place.row = row++;
        places.push_back(place);
    }
    return places;
}
