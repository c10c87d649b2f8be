/*
 * Keeps one maker function behind a lock and runs it for each new keeper.
 */
#include "app/slideshow/QXSleepPreventerMaker.h"

#include <mutex>

namespace {

std::mutex g_makerLock;
QXSleepPreventerMaker g_maker;

} // namespace

void SetSleepPreventerMaker(QXSleepPreventerMaker maker) {
    std::lock_guard lock(g_makerLock);
    g_maker = std::move(maker);
}

std::shared_ptr<IQXObject> MakeSleepPreventer() {
    QXSleepPreventerMaker maker;
    {
        // Only the copy is locked, so a maker that calls SetSleepPreventerMaker does not deadlock.
        std::lock_guard lock(g_makerLock);
        maker = g_maker;
    }
    return maker ? maker() : nullptr;
}
