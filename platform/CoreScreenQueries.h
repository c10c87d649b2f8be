#pragma once

namespace platform {

// Makes this display answer the core's screen questions (DPI, the largest
// monitor, the pointer). Done when the UI thread is fixed.
void InstallCoreScreenQueries();

} // namespace platform
