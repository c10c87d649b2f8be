#include "framework/core/QXSystemQueries.h"

#include "platform/Display.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

float GetScreenDPI() {
    return platform::ScreenDpi();
}

namespace {

// A float as a 32-bit integer, truncated toward zero and held within the
// range; NaN gives 0.
std::int32_t ToInt32(float value) {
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

std::int32_t ScaleForDPIAt(std::int32_t n, float dpi) {
    return ToInt32(std::roundf(dpi * static_cast<float>(n) / 96.0f));
}

std::int32_t ScaleForDPI(std::int32_t n) {
    return ScaleForDPIAt(n, GetScreenDPI());
}

std::int32_t GetLargestMonitorDimension() {
    static std::atomic<std::int32_t> kept{0};
    std::int32_t value = kept.load();
    if (value > 0)
        return value;
    value = platform::LargestMonitorDimension();
    if (value > 0)
        kept.store(value);
    return value;
}

bool GetCursorPos(std::int32_t& x, std::int32_t& y) {
    int px = 0, py = 0;
    if (!platform::PointerPosition(px, py))
        return false;
    x = px;
    y = py;
    return true;
}

void ScaleSizeToFit(std::int32_t width, std::int32_t height, std::int32_t limit, std::int32_t& outWidth,
                    std::int32_t& outHeight) {
    std::int32_t longer = std::max(width, height);
    limit = std::max(limit, 0);
    if (longer <= 0 || limit >= longer) {
        outWidth = width;
        outHeight = height;
        return;
    }
    float factor = static_cast<float>(limit) / static_cast<float>(longer);
    outWidth = ToInt32(static_cast<float>(width) * factor);
    outHeight = ToInt32(static_cast<float>(height) * factor);
}
