#pragma once

#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/win/MessageCallbackWnd.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The message-callback service over the UI thread's main loop. The window
// exists from Initialize to Terminate; outside that window immediate requests
// are dropped and delayed ones never run. All requests still answer Ok.
class QXWinMFCMessageCallbackService final : public IQXMessageCallbackService {
public:
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    QXResult PostMessageCallback(std::shared_ptr<IQXMessageCallback> callback, bool wait) override;
    QXResult PostFunction(bool wait, QXMessageFunction function) override;
    QXResult PostMessageCallbackAfter(std::shared_ptr<IQXMessageCallback> callback, int delayMs) override;
    QXResult PostFunctionAfter(int delayMs, QXMessageFunction function) override;
    QXResult DispatchPendingMessages() override;

    std::size_t DelayedCount();

private:
    // The open window, or null. Read without a lock on every request: a
    // window once made lives as long as the service (Terminate only closes
    // it), so a worker that read the pointer may still use it.
    MessageCallbackWnd* Window() const { return m_window.load(std::memory_order_acquire); }

    std::atomic<MessageCallbackWnd*> m_window{nullptr};
    std::mutex m_mutex; // guards m_windows, and Initialize against Terminate
    std::vector<std::unique_ptr<MessageCallbackWnd>> m_windows;
};
