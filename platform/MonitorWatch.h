#pragma once

#include <functional>

namespace platform {

// Measures LargestMonitorDimension now and again whenever monitors come,
// go or change size, and hands each positive value to `report`, always on
// the UI thread. Call on the UI thread; a later call replaces the receiver.
// Without a display nothing is reported.
void WatchLargestMonitorDimension(std::function<void(int)> report);

} // namespace platform
