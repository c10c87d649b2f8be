#pragma once

#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/win/MessageCallbackWnd.h"

#include <memory>
#include <mutex>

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
    std::shared_ptr<MessageCallbackWnd> Window();

    std::mutex m_mutex;
    std::shared_ptr<MessageCallbackWnd> m_window;
};
