/*
 * Filters the mouse and touch messages of the input hook down to plain presses and releases on the
 * active page, and offers each as one motion event to the motion listeners. The checks run from
 * cheap to specific: kind of event, main window, active page, native event, button and widget. The
 * listeners' answer goes back to the hook through `handled`.
 */
#include "shell/win/WinMFCApplicationMotionEvent.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXMotionEvent.h"
#include "platform/UiThread.h"

#include <cmath>
#include <new>

namespace {

// The motion button of a toolkit button number; 0 for the others (the
// back and forward buttons, wheels reported as buttons).
int MotionButton(guint button) {
    switch (button) {
    case GDK_BUTTON_PRIMARY:
        return kQXMotionLeftButton;
    case GDK_BUTTON_SECONDARY:
        return kQXMotionRightButton;
    case GDK_BUTTON_MIDDLE:
        return kQXMotionMiddleButton;
    default:
        return 0;
    }
}

bool IsWithin(GtkWidget* target, GtkWidget* view) {
    // The equality test is needed because GTK does not count a widget as its own ancestor.
    return target && (target == view || gtk_widget_is_ancestor(target, view));
}

} // namespace

QXResult WinMFCApplicationMotionEvent::Register() {
    // shared_from_this needs the object to be owned by a shared_ptr already, so create it with
    // make_shared before registering.
    return AddEventListener<EQXWinMFCHookInputMouse>(shared_from_this());
}

QXResult WinMFCApplicationMotionEvent::Unregister() {
    return RemoveEventListener<EQXWinMFCHookInputMouse>(shared_from_this());
}

QXResult WinMFCApplicationMotionEvent::OnHookInputMouse(const QXPlatformMessage& message, bool& handled) {
    platform::AssertUiThread("WinMFCApplicationMotionEvent::OnHookInputMouse");
    // Cleared before the first return, so an ignored event never carries the caller's old value
    // back.
    handled = false;
    // Single presses and their releases only: the double- and triple-click
    // events that follow a second and third press make none. A touch that
    // drives the pointer is the left button.
    const bool isClick = message.kind == GDK_BUTTON_PRESS || message.kind == GDK_BUTTON_RELEASE;
    const bool isTouch = message.kind == GDK_TOUCH_BEGIN || message.kind == GDK_TOUCH_END;
    if (!isClick && !isTouch)
        return QXResult::Ok;
    // The lock keeps the window alive until this call ends.
    auto frame = m_frame.lock();
    if (!frame)
        return QXResult::False;
    GtkWidget* view = frame->ActivePage();
    if (!view)
        return QXResult::Ok;
    auto* event = static_cast<GdkEvent*>(const_cast<void*>(message.nativeEvent));
    if (!event)
        return QXResult::False;
    int button = kQXMotionLeftButton;
    double x = 0, y = 0;
    if (isClick) {
        button = MotionButton(event->button.button);
        x = event->button.x_root;
        y = event->button.y_root;
    } else {
        if (!event->touch.emulating_pointer)
            return QXResult::Ok; // a second finger
        x = event->touch.x_root;
        y = event->touch.y_root;
    }
    if (button == 0 || !IsWithin(gtk_get_event_widget(event), view))
        return QXResult::Ok;

    const int action = message.kind == GDK_BUTTON_PRESS || message.kind == GDK_TOUCH_BEGIN
                           ? kQXMotionPressed
                           : kQXMotionReleased;
    // Root coordinates are fractional and go to the nearest pixel: 101.4, 52.6 becomes 101, 53,
    // where a plain cast would give 52.
    const QXPoint position{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    std::shared_ptr<IQXMotionEvent> motion;
    try {
        motion = std::make_shared<QXMotionEvent>(position, action, button);
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }
    handled = OfferEvent<EQXApplicationMotion>(
        [&](EQXApplicationMotion& listener, bool& taken) { return listener.OnMotion(motion, taken); });
    return QXResult::Ok;
}
