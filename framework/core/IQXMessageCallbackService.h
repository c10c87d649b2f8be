#pragma once

#include "framework/core/IQXService.h"

#include <functional>
#include <memory>

// A unit of work run on the UI thread.
class IQXMessageCallback : public IQXObject {
public:
    virtual QXResult Invoke() = 0;
};

// A function run on the UI thread; returns a QXResult code as int.
using QXMessageFunction = std::function<int()>;

// The only route from a worker thread to the UI thread. With `wait` the
// caller blocks until the work has run (on the UI thread itself it runs
// inside the call); without, it returns at once. Every request answers Ok:
// the work's own result never reaches the caller.
class IQXMessageCallbackService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXMessageCallbackService";
    virtual QXResult PostMessageCallback(std::shared_ptr<IQXMessageCallback> callback, bool wait) = 0;
    virtual QXResult PostFunction(bool wait, QXMessageFunction function) = 0;
    virtual QXResult PostMessageCallbackAfter(std::shared_ptr<IQXMessageCallback> callback, int delayMs) = 0;
    virtual QXResult PostFunctionAfter(int delayMs, QXMessageFunction function) = 0;
    virtual QXResult DispatchPendingMessages() = 0;
};

QXResult GetMessageCallbackService(std::shared_ptr<IQXMessageCallbackService>& service);
