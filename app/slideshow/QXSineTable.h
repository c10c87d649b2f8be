#pragma once

// One period of sine in 1000 single-precision steps, filled once before the
// program's main code runs and only read afterwards, so any thread may use it.
namespace qxsine {

constexpr int kEntries = 1000;

// Entry i is sinf(i × 0.0062831854f).
const float* SineTable();

// sin(x) from the table: x is reduced to [0, 2π) in floats and entry
// trunc(w × 159.15494) is taken (an index of 1000 wraps to 0).
float TableSin(float x);

} // namespace qxsine
