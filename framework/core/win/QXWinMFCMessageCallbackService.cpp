/*
 * Passes callbacks and functions to a message window, which runs them on the UI thread. Initialize
 * opens the window and Terminate closes it, both on the UI thread, while requests may come from
 * other threads. Each request reads the window pointer once and is dropped when it is null.
 */
#include "framework/core/win/QXWinMFCMessageCallbackService.h"

#include "framework/core/QXUiThread.h"

QXResult QXWinMFCMessageCallbackService::GetName(std::wstring& name) {
    name = L"QXWinMFCMessageCallbackService";
    return QXResult::Ok;
}

QXResult QXWinMFCMessageCallbackService::Initialize() {
    DebugAssertUiThread("QXWinMFCMessageCallbackService::Initialize");
    std::lock_guard lock(m_mutex);
    // A repeated Initialize keeps the open window. After a Terminate it adds a new one beside the
    // closed one.
    if (!Window()) {
        m_windows.push_back(std::make_unique<MessageCallbackWnd>());
        // Stored only once the list owns the window; the release store pairs with the acquire load
        // in Window(), so a worker that sees the pointer sees a finished window.
        m_window.store(m_windows.back().get(), std::memory_order_release);
    }
    return QXResult::Ok;
}

QXResult QXWinMFCMessageCallbackService::Terminate() {
    DebugAssertUiThread("QXWinMFCMessageCallbackService::Terminate");
    MessageCallbackWnd* window = nullptr;
    {
        // The lock covers only the swap, so Destroy runs without it. A second Terminate gets null
        // and closes nothing.
        std::lock_guard lock(m_mutex);
        window = m_window.exchange(nullptr);
    }
    // Work already posted still runs; a sender waiting from a worker is
    // released either way. The closed window stays until the service goes.
    if (window)
        window->Destroy();
    return QXResult::Ok;
}

QXResult QXWinMFCMessageCallbackService::PostMessageCallback(std::shared_ptr<IQXMessageCallback> callback,
                                                             bool wait) {
    if (auto window = Window())
        window->Deliver(kMessageRunCallback, std::move(callback), wait);
    return QXResult::Ok;
}

QXResult QXWinMFCMessageCallbackService::PostFunction(bool wait, QXMessageFunction function) {
    if (auto window = Window())
        window->Deliver(kMessageRunFunction, std::move(function), wait);
    return QXResult::Ok;
}

QXResult
QXWinMFCMessageCallbackService::PostMessageCallbackAfter(std::shared_ptr<IQXMessageCallback> callback,
                                                         int delayMs) {
    // Checked before the window, so null is refused even while the service is closed.
    if (!callback)
        return QXResult::NullArgument;
    if (auto window = Window())
        window->ScheduleCallback(std::move(callback), delayMs);
    return QXResult::Ok;
}

QXResult QXWinMFCMessageCallbackService::PostFunctionAfter(int delayMs, QXMessageFunction function) {
    if (auto window = Window())
        window->ScheduleFunction(std::move(function), delayMs);
    return QXResult::Ok;
}

QXResult QXWinMFCMessageCallbackService::DispatchPendingMessages() {
    DebugAssertUiThread("QXWinMFCMessageCallbackService::DispatchPendingMessages");
    if (auto window = Window())
        window->DispatchPending();
    return QXResult::Ok;
}

std::size_t QXWinMFCMessageCallbackService::DelayedCount() {
    // One read serves both the test and the call, so a Terminate in between cannot turn the
    // pointer null.
    auto window = Window();
    return window ? window->DelayedCount() : 0;
}
