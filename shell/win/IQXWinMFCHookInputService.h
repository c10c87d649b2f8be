#pragma once

#include "framework/core/IQXService.h"

// Hands the input of the UI thread to the listeners of the event service
// before the toolkit sees it: keys to EQXWinMFCHookInputKeyboard, pointer
// events to EQXWinMFCHookInputMouse (either may swallow what it is given),
// and every event the toolkit gets to EQXWinMFCHookGetMessage, which only
// observe.
class IQXWinMFCHookInputService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXWinMFCHookInputService";
    // Off: keys and pointer events pass straight on, unseen by their
    // listeners (the observers still see them). On at start.
    virtual QXResult SetEnabled(bool enabled) = 0;
};
