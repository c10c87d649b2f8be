#include "shell/win/MenuColumnPlan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A menu written as text: 'i' an item, '-' a separator; "i*3" repeats.
std::vector<bool> Menu(const std::string& shape) {
    std::vector<bool> separators;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool separator = shape[i] == '-';
        int times = 1;
        if (i + 1 < shape.size() && shape[i + 1] == '*') {
            std::size_t used = 0;
            times = std::stoi(shape.substr(i + 2), &used);
            i += 1 + used;
        }
        separators.insert(separators.end(), static_cast<std::size_t>(times), separator);
    }
    return separators;
}

TEST(MenuColumnPlan, MaxRowsFromMonitorAndItemHeight) {
    struct Case {
        int monitor;
        int item;
        int rows;
    } cases[] = {
        {1080, 24, 45},   {1080, 0, INT_MAX}, {1080, -5, INT_MAX},
        {0, 24, INT_MAX}, {20, 24, 1},        {1079, 24, 44},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetMaxMenuRows(c.monitor, c.item), c.rows) << c.monitor << " / " << c.item;
    }
}

TEST(MenuColumnPlan, GroupsBetweenSeparators) {
    struct Case {
        std::string menu;
        std::vector<int> groups;
    } cases[] = {
        {"i*3", {3}}, {"i*20-i*20", {20, 20}}, {"-ii", {0, 2}}, {"i--i", {1, 0, 1}}, {"ii-", {2}}, {"", {}},
        {"-", {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountMenuGroups(Menu(c.menu)), c.groups) << c.menu;
    }
}

TEST(MenuColumnPlan, SplitsTallGroupsAndMergesShortOnes) {
    struct Case {
        std::string menu;
        int maxRows;
        std::vector<int> plan;
    } cases[] = {
        {"i*100", 45, {34, 33, 33}},
        // No column taller than the screen: three columns, not 46 + 45.
        {"i*91", 45, {31, 30, 30}},
        {"i*90", 45, {45, 45}},
        {"i*45", 45, {45}},
        {"i*20-i*20", 45, {41}},
        {"i*30-i*30", 45, {30, 30}},
        {"i*10-i*10-i*30", 45, {21, 30}},
        {"i*10-i*40-i*3", 45, {10, 44}},
        {"i*100", INT_MAX, {100}},
        {"i*200-i*200", INT_MAX, {401}},
        {"i*3", 1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanMenuColumns(Menu(c.menu), c.maxRows), c.plan) << c.menu << " in " << c.maxRows;
    }
}

std::vector<int> ColumnStarts(const std::vector<MenuItemPlace>& places) {
    std::vector<int> starts;
    for (std::size_t i = 1; i < places.size(); ++i) {
        if (places[i].column != places[i - 1].column) {
            starts.push_back(static_cast<int>(i));
        }
    }
    return starts;
}

TEST(MenuColumnPlan, PlacesItemsInTheColumnsOfThePlan) {
    const std::vector<bool> hundred = Menu("i*100");
    const std::vector<MenuItemPlace> places = PlaceMenuItems(hundred, {34, 33, 33});
    EXPECT_EQ(ColumnStarts(places), (std::vector<int>{34, 67}));
    EXPECT_EQ(places[34], (MenuItemPlace{1, 0, false}));
    EXPECT_EQ(places[99], (MenuItemPlace{2, 32, false}));

    // The separator at the break stays, hidden, below the first column; the
    // next item opens the second.
    const std::vector<bool> twoGroups = Menu("i*30-i*30");
    const std::vector<MenuItemPlace> split = PlaceMenuItems(twoGroups, PlanMenuColumns(twoGroups, 45));
    EXPECT_EQ(split[30], (MenuItemPlace{0, 30, true}));
    EXPECT_EQ(split[31], (MenuItemPlace{1, 0, false}));
    EXPECT_EQ(ColumnStarts(split), (std::vector<int>{31}));

    // Merged groups keep their separator visible in one column.
    const std::vector<bool> merged = Menu("i*20-i*20");
    const std::vector<MenuItemPlace> single = PlaceMenuItems(merged, PlanMenuColumns(merged, 45));
    EXPECT_EQ(single[20], (MenuItemPlace{0, 20, false}));
    EXPECT_TRUE(ColumnStarts(single).empty());

    // A trailing separator at a full last column is hidden as well.
    const std::vector<bool> trailing = Menu("i*30-i*30-");
    EXPECT_TRUE(PlaceMenuItems(trailing, PlanMenuColumns(trailing, 45)).back().hidden);
}

TEST(MenuColumnPlan, KeepsTheMenusOwnColumnBreaks) {
    // Items 0-3, then the menu's own break before item 4; the plan splits
    // nothing, so the own break is the only one.
    const std::vector<bool> menu = Menu("i*8");
    std::vector<bool> ownBreak(8, false);
    ownBreak[4] = true;
    const std::vector<MenuItemPlace> places = PlaceMenuItems(menu, PlanMenuColumns(menu, 45), ownBreak);
    EXPECT_EQ(ColumnStarts(places), (std::vector<int>{4}));
    EXPECT_EQ(places[4], (MenuItemPlace{1, 0, false}));
    EXPECT_EQ(places[7], (MenuItemPlace{1, 3, false}));

    // Both kinds of break: the plan's at 3 and 6, the menu's own at 4.
    const std::vector<MenuItemPlace> both = PlaceMenuItems(menu, {3, 3, 2}, ownBreak);
    EXPECT_EQ(ColumnStarts(both), (std::vector<int>{3, 4, 6}));
}

} // namespace
