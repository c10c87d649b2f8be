/*
 * Compares whole built addresses with literal text, with and without a previous build, and checks
 * the day number and the millisecond part of local time on both sides of 1970.
 */
#include "framework/core/QXUpdateCheckAddress.h"

#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

namespace {

TEST(QXUpdateCheckAddress, BuildsTheQueryInItsOrder) {
    // One-digit fields show the zero padding: 3, 7, 8, 5 and 9 appear as 0307080509.
    const QXLocalTimeStamp morning{2026, 3, 7, 8, 5, 9, 42};
    const QXLocalTimeStamp lateMillisecond{2026, 12, 31, 23, 59, 58, 123};
    struct Case {
        const wchar_t* page;
        std::int32_t previous;
        QXLocalTimeStamp time;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {kUpdateStartupPage, 1234, morning,
         L"https://updates.example:8443/glimmerbox/startup.php?buildversion=1300&lastbuildversion=1234"
         L"&no-cache=2026030708050942"},
        {kUpdateStartupPage, -1, morning,
         L"https://updates.example:8443/glimmerbox/startup.php?buildversion=1300&no-cache=2026030708050942"},
        {kUpdateMenuPage, -1, lateMillisecond,
         L"https://updates.example:8443/glimmerbox/menu.php?buildversion=1300&no-cache=20261231235958123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.expected));
        // The left side is a std::wstring, so this compares characters, not pointers.
        EXPECT_EQ(BuildUpdateCheckURL(L"updates.example:8443", c.page, 1300, c.previous, c.time), c.expected);
    }
}

TEST(QXUpdateCheckAddress, DayNumberAndLocalTime) {
    EXPECT_EQ(ToDateNumber({2026, 12, 14, 23, 0, 0, 0}), 20261214);

    // A moment 250 ms into a second keeps its milliseconds, also before 1970.
    using namespace std::chrono;
    const auto moment = system_clock::time_point(seconds(1700000000) + milliseconds(250));
    const QXLocalTimeStamp local = ToLocalTimeStamp(moment);
    EXPECT_EQ(local.millisecond, 250);
    // The moment falls in mid-November 2023 (UTC), so the year holds in any time zone, while the
    // hour depends on the machine's.
    EXPECT_GE(local.year, 2023);
    const auto before1970 = system_clock::time_point(seconds(-10) + milliseconds(250));
    // The count here is -9750 ms, whose plain remainder by a second is -750.
    EXPECT_EQ(ToLocalTimeStamp(before1970).millisecond, 250);
}

} // namespace
