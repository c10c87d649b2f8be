#include "shell/win/QXWinMFCHookInputService.h"

#include "framework/core/QXEventService.h"
#include "platform/EventHook.h"

#include <atomic>

namespace {

// SetEnabled may come from any thread; the hook reads it on the UI thread.
std::atomic<bool> inputHooksDisabled{false};

bool InstallInputHooks() {
    return platform::InstallEventHook(DispatchHookedInput);
}

void RemoveInputHooks() {
    // Without hooks there is nothing to remove: the toolkit keeps its events.
    (void)platform::RemoveEventHook();
}

} // namespace

bool DispatchHookedInput(GdkEvent* event) {
    const QXPlatformMessage message{event, static_cast<int>(event->type)};
    if (!inputHooksDisabled.load(std::memory_order_relaxed)) {
        if (platform::IsKeyEvent(event->type) &&
            OfferEvent<EQXWinMFCHookInputKeyboard>([&](EQXWinMFCHookInputKeyboard& listener, bool& handled) {
                return listener.OnHookInputKeyboard(message, handled);
            }))
            return true;
        if (platform::IsPointerEvent(event->type) &&
            OfferEvent<EQXWinMFCHookInputMouse>([&](EQXWinMFCHookInputMouse& listener, bool& handled) {
                return listener.OnHookInputMouse(message, handled);
            }))
            return true;
    }
    FireEvent<EQXWinMFCHookGetMessage>(
        [&](EQXWinMFCHookGetMessage& listener) { return listener.OnHookGetMessage(message); });
    return false;
}

bool AreInputHooksInstalled() {
    return platform::IsEventHookInstalled();
}

QXResult QXWinMFCHookInputService::Initialize() {
    // Without the event service the hooks still run; they just find no one.
    (void)AddEventListener<EQXApplication>(shared_from_this());
    return InstallInputHooks() ? QXResult::Ok : QXResult::False;
}

QXResult QXWinMFCHookInputService::Terminate() {
    return RemoveEventListener<EQXApplication>(shared_from_this());
}

QXResult QXWinMFCHookInputService::GetName(std::wstring& name) {
    name = L"QXWinMFCHookInputService";
    return QXResult::Ok;
}

QXResult QXWinMFCHookInputService::SetEnabled(bool enabled) {
    inputHooksDisabled.store(!enabled, std::memory_order_relaxed);
    return QXResult::Ok;
}

QXResult QXWinMFCHookInputService::OnApplicationDestroying() {
    RemoveInputHooks();
    return QXResult::Ok;
}
