#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

// The cursor auto-hide switch of a canvas window: when on, the cursor (and
// the application bar) hide after 3 s without mouse activity in full screen.
class IQXHideMouseCursor : public IQXObject {
public:
    virtual QXResult SetHideMouseCursor(bool hide) = 0;
};
