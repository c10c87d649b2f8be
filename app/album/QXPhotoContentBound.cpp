/*
 * Keeps one number for the whole process in a relaxed atomic: readers need a whole value, no
 * ordering.
 */
#include "app/album/QXPhotoContentBound.h"

#include <atomic>

namespace {
std::atomic<int> g_bound{kDefaultPhotoContentBound};
} // namespace

void SetLargestMonitorDimension(int dimension) {
    if (dimension > 0)
        g_bound.store(dimension, std::memory_order_relaxed);
}

int GetPhotoContentBound() {
    return g_bound.load(std::memory_order_relaxed);
}
