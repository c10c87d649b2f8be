#pragma once

#include "platform/SuspendWatch.h"

#include <memory>

// The application is suspended while its window is minimised, while the
// session is locked and while the machine sleeps: every EQXApplication
// listener hears OnApplicationSuspended at each change. The buses are as
// SuspendWatch takes them (null: the system's and the running session's).
// UI thread.
std::unique_ptr<platform::SuspendWatch> WatchApplicationSuspension(GtkWindow* window,
                                                                   GDBusConnection* systemBus = nullptr,
                                                                   GDBusConnection* sessionBus = nullptr);
