#pragma once

#include "framework/core/QXResult.h"

#include <cstdio>
#include <cstdlib>

// A benchmark whose set-up failed would measure nothing; it stops at once
// and says which step failed.
inline void BenchRequire(QXResult result, const char* step) {
    if (result == QXResult::Ok)
        return;
    std::fprintf(stderr, "benchmark set-up failed: %s gave %d\n", step, ToInt(result));
    std::abort();
}

// The same for a step that tells only whether it worked.
inline void BenchRequire(bool done, const char* step) {
    if (done)
        return;
    std::fprintf(stderr, "benchmark set-up failed: %s\n", step);
    std::abort();
}
