#include "framework/core/QXOutsideWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = QXOutsideWaitLedger::Clock;

const std::string kDeadShare = "41:0:63:/mnt/share";
const std::string kFreshShare = "58:0:71:/mnt/share";

// A wait is set aside once it has gone on past the grace, not before; set
// aside it no longer counts against its place, and it stays so until it
// ends.
TEST(OutsideWaitLedger, AWaitPastTheGraceIsSetAsideAndNoLongerCounts) {
    QXOutsideWaitLedger ledger({3s, 4});
    const Clock::time_point start = Clock::now();
    const auto wait = ledger.Begin(kDeadShare, start);
    ledger.SetAsideOverdue(start + 2999ms);
    EXPECT_FALSE(ledger.IsSetAside(wait));
    EXPECT_FALSE(ledger.IsOverdue(wait, start + 2999ms));
    EXPECT_EQ(ledger.Counted(kDeadShare), 1u);

    ledger.SetAsideOverdue(start + 3s);
    EXPECT_TRUE(ledger.IsSetAside(wait));
    EXPECT_TRUE(ledger.IsUnderWay(wait));
    EXPECT_EQ(ledger.Counted(kDeadShare), 0u);
    EXPECT_EQ(ledger.SetAside(kDeadShare), 1u);

    ledger.End(wait);
    EXPECT_FALSE(ledger.IsUnderWay(wait));
    EXPECT_EQ(ledger.SetAside(kDeadShare), 0u);
    ledger.End(wait); // twice: passed over
    EXPECT_EQ(ledger.Counted(kDeadShare), 0u);
}

// What stays stuck has a ceiling at each place: past it, waits that go on
// stay counted (the oldest are set aside first); a wait set aside that ends
// makes room for the next. Another place, a share mounted afresh, counts
// none of them.
TEST(OutsideWaitLedger, EachPlaceSetsAsideAtMostItsCeilingTheOldestFirst) {
    QXOutsideWaitLedger ledger({3s, 4});
    const Clock::time_point start = Clock::now();
    std::vector<QXOutsideWaitLedger::Wait> waits;
    for (int i = 0; i < 6; ++i)
        waits.push_back(ledger.Begin(kDeadShare, start + i * 1ms));
    ledger.SetAsideOverdue(start + 10s);
    EXPECT_EQ(ledger.SetAside(kDeadShare), 4u);
    EXPECT_EQ(ledger.Counted(kDeadShare), 2u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ledger.IsSetAside(waits[i]), i < 4) << "wait " << i;
    EXPECT_EQ(ledger.Counted(kFreshShare), 0u);
    EXPECT_EQ(ledger.SetAside(kFreshShare), 0u);

    ledger.End(waits[1]);
    EXPECT_EQ(ledger.SetAside(kDeadShare), 3u);
    ledger.SetAsideOverdue(start + 10s);
    EXPECT_TRUE(ledger.IsSetAside(waits[4]));
    EXPECT_FALSE(ledger.IsSetAside(waits[5]));
    EXPECT_EQ(ledger.Counted(kDeadShare), 1u);
    ledger.End(waits[5]); // a counted one that answers
    EXPECT_EQ(ledger.Counted(kDeadShare), 0u);
}

// The whole process sets aside at most its ceiling, over every ledger; a
// ledger that goes gives its room back.
TEST(OutsideWaitLedger, TheProcessSetsAsideAtMostItsCeilingOverEveryLedger) {
    const std::size_t before = OutsideWaitsSetAside();
    ASSERT_LT(before, kQXMostWaitsSetAside);
    const Clock::time_point start = Clock::now();
    auto first = std::make_unique<QXOutsideWaitLedger>(QXOutsideWaitBounds{1s, kQXMostWaitsSetAside});
    QXOutsideWaitLedger second({1s, kQXMostWaitsSetAside});
    for (std::size_t i = 0; i < kQXMostWaitsSetAside; ++i)
        (void)first->Begin("share " + std::to_string(i % 3), start);
    first->SetAsideOverdue(start + 1s);
    const std::size_t heldByFirst = kQXMostWaitsSetAside - before;
    EXPECT_EQ(OutsideWaitsSetAside(), kQXMostWaitsSetAside);

    const auto wait = second.Begin(kFreshShare, start);
    second.SetAsideOverdue(start + 1s);
    EXPECT_FALSE(second.IsSetAside(wait)) << "past the process's ceiling";
    EXPECT_EQ(second.Counted(kFreshShare), 1u);

    first.reset();
    EXPECT_EQ(OutsideWaitsSetAside(), kQXMostWaitsSetAside - heldByFirst);
    second.SetAsideOverdue(start + 1s);
    EXPECT_TRUE(second.IsSetAside(wait));
    second.End(wait);
    EXPECT_EQ(OutsideWaitsSetAside(), before);
}

// Ledgers of several owners, each under its own lock on its own threads
// (the photo readers beside the UI thread's looks), share the process's
// ceiling: it is never passed, and all of it is given back.
TEST(OutsideWaitsConcurrency, LedgersOnThreadsOfTheirOwnShareTheProcessCeiling) {
    const std::size_t before = OutsideWaitsSetAside();
    std::atomic<bool> passed{false};
    std::vector<std::thread> owners;
    for (int owner = 0; owner < 4; ++owner)
        owners.emplace_back([&, owner] {
            std::mutex lock;
            QXOutsideWaitLedger ledger({0ms, 16});
            std::vector<QXOutsideWaitLedger::Wait> waits;
            for (int round = 0; round < 200; ++round) {
                std::lock_guard guard(lock);
                const Clock::time_point now = Clock::now();
                waits.push_back(ledger.Begin("share " + std::to_string(owner), now));
                ledger.SetAsideOverdue(now);
                if (OutsideWaitsSetAside() > kQXMostWaitsSetAside)
                    passed = true;
                if (round % 3 == 2) {
                    ledger.End(waits.front());
                    waits.erase(waits.begin());
                }
            }
            std::lock_guard guard(lock);
            for (auto wait : waits)
                ledger.End(wait);
        });
    for (std::thread& owner : owners)
        owner.join();
    EXPECT_FALSE(passed);
    EXPECT_EQ(OutsideWaitsSetAside(), before);
}

} // namespace
