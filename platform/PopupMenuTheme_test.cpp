#include "platform/PopupMenuTheme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The theme is loaded on the UI thread and read by whichever thread shows a
// menu: a reader sees one whole theme or the other, never a mix.
TEST(MenuThemeConcurrency, ReadersSeeWholeThemesWhileOneIsLoaded) {
    const MenuTheme saved = GetMenuTheme();
    MenuTheme small;
    small.custom = true;
    small.itemHeight = 20;
    small.fontFamily = "Small";
    MenuTheme large;
    large.itemHeight = 40;
    large.custom = false;
    large.fontFamily = "A much longer family name than the other one";
    StoreMenuTheme(small);

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done.load()) {
            const MenuTheme seen = GetMenuTheme();
            const bool whole =
                (seen.itemHeight == 20 && seen.custom && seen.fontFamily == small.fontFamily) ||
                (seen.itemHeight == 40 && !seen.custom && seen.fontFamily == large.fontFamily);
            if (!whole) {
                ++mixed;
            }
            (void)AreCustomMenusEnabled(); // only racing matters here
            (void)GetMenuRowHeight();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        StoreMenuTheme(i % 2 ? small : large);
    }
    done = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
    StoreMenuTheme(saved);
}

} // namespace
