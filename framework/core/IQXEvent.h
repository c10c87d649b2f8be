#pragma once

#include "framework/core/IQXObject.h"

// Marker base of every listener interface. Each listener interface declares
// its key in the event service as `static constexpr const char* kInterfaceName`.
class IQXEvent : public IQXObject {};
