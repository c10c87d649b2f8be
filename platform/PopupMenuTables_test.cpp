#include "platform/PopupMenuTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

int g_keys[8];
PopupMenuKey Key(int i) {
    return &g_keys[i];
}

TEST(PopupMenuTables, NestedMenusOfOneOwnerPopNewestFirstAndTheEntryGoesWithTheLast) {
    MenuOwnerTable owners;
    const PopupMenuKey owner = Key(0), other = Key(1), first = Key(2), second = Key(3);
    EXPECT_FALSE(owners.PopMenu(owner));
    EXPECT_EQ(owners.GetTopMenu(owner), nullptr);

    owners.PushMenu(owner, first);
    owners.PushMenu(owner, second);
    owners.PushMenu(other, first);
    EXPECT_EQ(owners.MenuCount(owner), 2u);
    EXPECT_EQ(owners.GetTopMenu(owner), second);

    EXPECT_TRUE(owners.PopMenu(owner));
    EXPECT_EQ(owners.GetTopMenu(owner), first);
    EXPECT_TRUE(owners.PopMenu(owner));
    EXPECT_EQ(owners.MenuCount(owner), 0u);
    EXPECT_EQ(owners.GetTopMenu(owner), nullptr);
    EXPECT_FALSE(owners.PopMenu(owner));
    EXPECT_EQ(owners.GetTopMenu(other), first);
}

// A modal menu may end after a menu opened on top of it: each closing menu
// takes its own entry, not the newest.
TEST(PopupMenuTables, AMenuClosingOutOfTurnTakesOnlyItsOwnEntry) {
    MenuOwnerTable owners;
    const PopupMenuKey owner = Key(0), first = Key(2), second = Key(3);
    owners.PushMenu(owner, first);
    owners.PushMenu(owner, second);
    EXPECT_TRUE(owners.RemoveMenu(owner, first));
    EXPECT_EQ(owners.GetTopMenu(owner), second);
    EXPECT_EQ(owners.MenuCount(owner), 1u);
    EXPECT_FALSE(owners.RemoveMenu(owner, first));
    EXPECT_FALSE(owners.RemoveMenu(Key(1), second));
    EXPECT_TRUE(owners.RemoveMenu(owner, second));
    EXPECT_EQ(owners.MenuCount(owner), 0u);
}

TEST(PopupMenuTables, OwnerDrawnMenusAreFoundUntilRemoved) {
    OwnerDrawnMenuTable<int> menus;
    EXPECT_EQ(menus.Find(Key(0)), nullptr);
    menus.Set(Key(0), std::make_shared<int>(7));
    ASSERT_NE(menus.Find(Key(0)), nullptr);
    EXPECT_EQ(*menus.Find(Key(0)), 7);
    const auto removed = menus.Remove(Key(0));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(*removed, 7);
    EXPECT_EQ(menus.Find(Key(0)), nullptr);
    EXPECT_EQ(menus.Remove(Key(0)), nullptr);
}

TEST(PopupMenuTables, ThreadDataIsTheCallingThreadsAndALookUpWithoutDataDoesNotWait) {
    ThreadHookRegistry<int> registry;
    registry.SetThreadHookData(std::make_unique<int>(1));
    ASSERT_NE(registry.GetThreadHookData(), nullptr);
    EXPECT_EQ(*registry.GetThreadHookData(), 1);

    // Another thread has none of its own: it is told so at once, however
    // long it might have waited for data that nobody else can give it.
    int* seen = &g_keys[0];
    std::chrono::steady_clock::duration took{};
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        seen = registry.GetThreadHookData();
        took = std::chrono::steady_clock::now() - start;
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_LT(took, std::chrono::seconds(2));

    registry.SetThreadHookData(std::make_unique<int>(2));
    EXPECT_EQ(*registry.GetThreadHookData(), 2);
    registry.RemoveThreadHookData();
    EXPECT_EQ(registry.GetThreadHookData(), nullptr);
    registry.RemoveThreadHookData();
}

// Menus shown on several threads at once: every table is changed and read
// from all of them, on keys of their own and on one shared owner.
TEST(PopupMenuTablesConcurrency, TablesSharedBetweenThreads) {
    MenuOwnerTable owners;
    OwnerDrawnMenuTable<int> menus;
    ThreadHookRegistry<int> registry;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> wrongData = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const PopupMenuKey own = Key(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                owners.PushMenu(Key(0), own);
                owners.PushMenu(own, own);
                menus.Set(own, std::make_shared<int>(round));
                registry.SetThreadHookData(std::make_unique<int>(t));
                if (!menus.Find(own) || *registry.GetThreadHookData() != t || owners.GetTopMenu(own) != own)
                    ++wrongData;
                (void)owners.GetTopMenu(Key(0)); // any thread's menu may be on top of the shared owner
                (void)menus.Find(Key((t + 1) % kThreads + 1));
                registry.RemoveThreadHookData();
                (void)menus.Remove(own); // what another thread's Find took stays valid through its copy
                EXPECT_TRUE(owners.PopMenu(own));
                EXPECT_TRUE(owners.PopMenu(Key(0)));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongData, 0);
    EXPECT_EQ(owners.MenuCount(Key(0)), 0u);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(menus.Find(Key(t + 1)), nullptr);
}

} // namespace
} // namespace platform
