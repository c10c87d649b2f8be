/*
 * Registers callbacks through which the core reads the DPI, largest monitor size and pointer
 * position, each asked afresh when called.
 */
#include "platform/CoreScreenQueries.h"

#include "framework/core/QXSystemQueries.h"
#include "platform/Display.h"

namespace platform {

void InstallCoreScreenQueries() {
    SetScreenQueries(QXScreenQueries{
        [] { return ScreenDpi(); },
        [] { return static_cast<std::int32_t>(LargestMonitorDimension()); },
        [](std::int32_t& x, std::int32_t& y) {
            // Filled first, so x and y stay untouched on failure.
            int px = 0, py = 0;
            if (!PointerPosition(px, py))
                return false;
            x = px;
            y = py;
            return true;
        },
    });
}

} // namespace platform
