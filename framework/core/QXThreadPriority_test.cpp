#include "framework/core/QXThreadPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

// A worker lowers itself from the priority of the thread that started it:
// ten steps below it, down to the background at most, and never above it,
// whatever priority the tests run at. Each case on a thread of its own,
// first set that many steps below the test's.
TEST(QXThreadPriority, AWorkerLowersItselfBelowItsStarterAndNeverRaisesItself) {
    const int start = GetCurrentThreadNice();
    struct Case {
        int below; // the thread's own nice, steps below the test's
        int steps;
    };
    const Case cases[] = {{0, 10}, {5, 10}, {12, 10}, {19, 10}, {0, 0}, {3, -5}};
    for (const Case& c : cases) {
        const int own = std::min(start + c.below, kBackgroundNice);
        SCOPED_TRACE("from nice " + std::to_string(own) + ", " + std::to_string(c.steps) + " steps");
        int before = -100, after = -100;
        bool lowered = false, set = false;
        std::thread([&] {
            set = own == start || setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), own) == 0;
            before = GetCurrentThreadNice();
            lowered = LowerCurrentThreadPriorityBy(c.steps);
            after = GetCurrentThreadNice();
        }).join();
        ASSERT_TRUE(set);
        ASSERT_EQ(before, own);
        EXPECT_TRUE(lowered);
        EXPECT_EQ(after, std::min(own + std::max(c.steps, 0), kBackgroundNice));
    }
}

} // namespace
