#include "platform/EventHook.h"

#include "platform/UiThread.h"

#include <memory>

namespace platform {

namespace {

// UI thread only, like every event that reaches it.
std::shared_ptr<EventHook>& InstalledHook() {
    static std::shared_ptr<EventHook> hook;
    return hook;
}

std::shared_ptr<EventHook>& InstalledFilter() {
    static std::shared_ptr<EventHook> filter;
    return filter;
}

// GTK's own dispatch, the handler gtk_init sets, in the handler's form.
void PassToGtk(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
}

void HandleEvent(GdkEvent* event, gpointer) {
    // Either may remove itself while it runs: each is held until it returns.
    if (std::shared_ptr<EventHook> hook = InstalledHook(); hook && (*hook)(event))
        return;
    if (std::shared_ptr<EventHook> filter = InstalledFilter(); filter && (*filter)(event))
        return;
    gtk_main_do_event(event);
}

// Events pass through HandleEvent while a hook or a filter is there, else
// straight to GTK.
void ChooseHandler() {
    if (InstalledHook() || InstalledFilter())
        gdk_event_handler_set(HandleEvent, nullptr, nullptr);
    else
        gdk_event_handler_set(PassToGtk, nullptr, nullptr);
}

} // namespace

bool IsKeyEvent(GdkEventType type) {
    return type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE;
}

bool IsPointerEvent(GdkEventType type) {
    switch (type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
        return true;
    default:
        return false;
    }
}

bool InstallEventHook(EventHook hook) {
    AssertUiThread("platform::InstallEventHook");
    if (!hook || InstalledHook())
        return false;
    InstalledHook() = std::make_shared<EventHook>(std::move(hook));
    ChooseHandler();
    return true;
}

bool RemoveEventHook() {
    AssertUiThread("platform::RemoveEventHook");
    if (!InstalledHook())
        return false;
    InstalledHook().reset();
    ChooseHandler();
    return true;
}

bool IsEventHookInstalled() {
    return InstalledHook() != nullptr;
}

void SetPreTranslateFilter(EventHook filter) {
    AssertUiThread("platform::SetPreTranslateFilter");
    InstalledFilter() = filter ? std::make_shared<EventHook>(std::move(filter)) : nullptr;
    ChooseHandler();
}

bool HasPreTranslateFilter() {
    return InstalledFilter() != nullptr;
}

} // namespace platform
