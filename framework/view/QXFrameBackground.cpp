#include "framework/view/QXFrameBackground.h"

#include <utility>

namespace {

std::function<void()>& InstalledRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

} // namespace

void SetFrameBackgroundRefresh(std::function<void()> refresh) {
    InstalledRefresh() = std::move(refresh);
}

void RefreshFrameBackground() {
    // A copy, so the function may replace itself while it runs.
    if (auto refresh = InstalledRefresh())
        refresh();
}
