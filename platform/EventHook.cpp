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

// GTK's own dispatch, the handler gtk_init sets, in the handler's form.
void PassToGtk(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
}

void HandleEvent(GdkEvent* event, gpointer) {
    // The hook may remove itself while it runs: hold it until it returns.
    std::shared_ptr<EventHook> hook = InstalledHook();
    if (hook && (*hook)(event))
        return;
    gtk_main_do_event(event);
}

} // namespace

bool InstallEventHook(EventHook hook) {
    AssertUiThread("platform::InstallEventHook");
    if (!hook || InstalledHook())
        return false;
    InstalledHook() = std::make_shared<EventHook>(std::move(hook));
    gdk_event_handler_set(HandleEvent, nullptr, nullptr);
    return true;
}

bool RemoveEventHook() {
    AssertUiThread("platform::RemoveEventHook");
    if (!InstalledHook())
        return false;
    gdk_event_handler_set(PassToGtk, nullptr, nullptr);
    InstalledHook().reset();
    return true;
}

bool IsEventHookInstalled() {
    return InstalledHook() != nullptr;
}

} // namespace platform
