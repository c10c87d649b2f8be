#pragma once

#include "framework/core/QXListeners.h"
#include "shell/win/IQXWinMFCHookInputService.h"

#include <gdk/gdk.h>

#include <memory>

// The input hooks of the UI thread, over the one process-wide handler of the
// toolkit's events (platform/EventHook.h). Initialize (on the UI thread,
// during the start step) installs it; the application's end
// (OnApplicationDestroying, while the main window still exists) removes it
// and the toolkit gets its events directly again. Terminate only drops the
// service's own listener registration.
//
// Each event is offered first, when it is a key, to the keyboard listeners,
// when it comes from the pointer, to the mouse listeners, in list order
// until one sets `handled`: that event is then discarded. Every event that
// is not discarded goes to the get-message listeners and then to the
// toolkit. The listeners receive the toolkit's event as the message, its
// event type as the message's kind.
class QXWinMFCHookInputService final : public IQXWinMFCHookInputService,
                                       public EQXApplication,
                                       public std::enable_shared_from_this<QXWinMFCHookInputService> {
public:
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;
    QXResult SetEnabled(bool enabled) override;

    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override;
};

// The hook itself: offers one event to the listeners as described above;
// true when the event is discarded. UI thread.
bool DispatchHookedInput(GdkEvent* event);

// Whether the input hooks are installed (on the UI thread).
bool AreInputHooksInstalled();
