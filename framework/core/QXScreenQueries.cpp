/*
 * Answers questions about the display through callbacks that the platform installs, and does the
 * integer scaling built on them. SetScreenQueries swaps in an immutable set of callbacks; queries
 * take their own shared reference under the mutex and call through it after the lock is released,
 * so a callback may even install a new set without a deadlock. A missing set or callback gives the
 * no-display default.
 */
#include "framework/core/QXSystemQueries.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// The installed answers; read by any thread, replaced rarely.
std::mutex g_screenMutex;
std::shared_ptr<const QXScreenQueries> g_screen;

std::shared_ptr<const QXScreenQueries> Screen() {
    std::lock_guard lock(g_screenMutex);
    return g_screen;
}

// A float as a 32-bit integer, truncated toward zero and held within the
// range; NaN gives 0.
std::int32_t ToInt32(float value) {
    // Converting NaN or an out-of-range float to an integer is undefined, so the cast comes after
    // these checks.
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in float; anything at or past it does not fit.
    constexpr float kLimit = 2147483648.0f;
    if (value >= kLimit)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

void SetScreenQueries(QXScreenQueries queries) {
    auto installed = std::make_shared<const QXScreenQueries>(std::move(queries));
    std::lock_guard lock(g_screenMutex);
    g_screen = std::move(installed);
}

float GetScreenDPI() {
    auto screen = Screen();
    return screen && screen->screenDpi ? screen->screenDpi() : 96.0f;
}

std::int32_t ScaleForDPIAt(std::int32_t n, float dpi) {
    return ToInt32(std::roundf(dpi * static_cast<float>(n) / 96.0f));
}

std::int32_t ScaleForDPI(std::int32_t n) {
    return ScaleForDPIAt(n, GetScreenDPI());
}

std::int32_t GetLargestMonitorDimension() {
    // Only a positive answer is kept, so 0 leads to another query next time; once kept, it
    // outlasts a later SetScreenQueries.
    static std::atomic<std::int32_t> kept{0};
    std::int32_t value = kept.load();
    if (value > 0)
        return value;
    auto screen = Screen();
    value = screen && screen->largestMonitorDimension ? screen->largestMonitorDimension() : 0;
    if (value > 0)
        kept.store(value);
    return value;
}

bool GetCursorPos(std::int32_t& x, std::int32_t& y) {
    auto screen = Screen();
    std::int32_t px = 0, py = 0;
    if (!screen || !screen->pointer || !screen->pointer(px, py))
        return false;
    x = px;
    y = py;
    return true;
}

void ScaleSizeToFit(std::int32_t width, std::int32_t height, std::int32_t limit, std::int32_t& outWidth,
                    std::int32_t& outHeight) {
    std::int32_t longer = std::max(width, height);
    limit = std::max(limit, 0);
    // A size that already fits passes through unchanged; this also keeps a zero longer side out of
    // the division below.
    if (longer <= 0 || limit >= longer) {
        outWidth = width;
        outHeight = height;
        return;
    }
    float factor = static_cast<float>(limit) / static_cast<float>(longer);
    outWidth = ToInt32(static_cast<float>(width) * factor);
    outHeight = ToInt32(static_cast<float>(height) * factor);
}
