#pragma once

#include "framework/core/QXListeners.h"
#include "platform/MainFrameWindow.h"

#include <memory>

// Turns presses and releases of the left, right and middle mouse buttons on
// the active view (its page widget or any widget inside it: the web view,
// the canvas) into motion events for the EQXApplicationMotion listeners. It
// listens to the UI thread's input hook for the mouse, so it sees a click
// before the widget does; a motion listener that sets `handled` stops the
// later listeners and the widget never gets the click. Clicks on the bars,
// menus and other windows make no motion events. UI thread only.
class WinMFCApplicationMotionEvent final : public EQXWinMFCHookInputMouse,
                                           public std::enable_shared_from_this<WinMFCApplicationMotionEvent> {
public:
    explicit WinMFCApplicationMotionEvent(std::weak_ptr<platform::MainFrameWindow> frame)
        : m_frame(std::move(frame)) {}

    // Joins (leaves) the mouse listeners of the event service.
    QXResult Register();
    QXResult Unregister();

    // False without a main window or without the toolkit event; Ok otherwise,
    // also when the event made no motion event; Failed when the event could
    // not be made.
    QXResult OnHookInputMouse(const QXPlatformMessage& message, bool& handled) override;

private:
    std::weak_ptr<platform::MainFrameWindow> m_frame;
};
