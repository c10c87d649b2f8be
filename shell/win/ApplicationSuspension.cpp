/*
 * Connects the suspend watch to the application's event listeners: each change it reports is fired
 * on to the EQXApplication listeners, and the caller owns the returned watch.
 */
#include "shell/win/ApplicationSuspension.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXListeners.h"

std::unique_ptr<platform::SuspendWatch>
WatchApplicationSuspension(GtkWindow* window, GDBusConnection* systemBus, GDBusConnection* sessionBus) {
    return std::make_unique<platform::SuspendWatch>(
        window,
        [](bool suspended) {
            FireEvent<EQXApplication>(
                [suspended](EQXApplication& listener) { return listener.OnApplicationSuspended(suspended); });
        },
        systemBus, sessionBus);
}
