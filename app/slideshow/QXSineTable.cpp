/*
 * Answers sine lookups from a table of one period, truncating to the entry at or below the angle
 * without interpolating.
 */
#include "app/slideshow/QXSineTable.h"

#include <array>
#include <cmath>

namespace qxsine {
namespace {

std::array<float, kEntries> MakeTable() {
    std::array<float, kEntries> table{};
    for (int i = 0; i < kEntries; ++i)
        table[static_cast<std::size_t>(i)] = std::sin(static_cast<float>(i) * 0.0062831854f);
    return table;
}

const std::array<float, kEntries>& Table() {
    // Filled on the first call; threads arriving meanwhile wait until it is complete.
    static const std::array<float, kEntries> table = MakeTable();
    return table;
}

} // namespace

const float* SineTable() {
    return Table().data();
}

float TableSin(float x) {
    const float twoPi = 6.2831855f;
    // floor brings negative angles into the period too: -1 gives w = 5.2832, scaled 840.8, entry
    // 840.
    const float w = x - std::floor(x / twoPi) * twoPi;
    const float scaled = w * 159.15494f;
    // Rounding can give exactly 1000; a NaN angle must not index at all.
    const int index = scaled >= 0.0f && scaled < static_cast<float>(kEntries) ? static_cast<int>(scaled) : 0;
    return Table()[static_cast<std::size_t>(index)];
}

} // namespace qxsine
