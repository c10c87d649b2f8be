#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/IQXThread.h"

#include <memory>

// Runs thread objects on worker threads at background priority and reports
// each end on the UI thread.
class IQXThreadService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXThreadService";
    // Starts `thread` on a new worker; `parameter` is handed to its Run as is.
    virtual QXResult StartThread(std::shared_ptr<IQXThread> thread, void* parameter) = 0;
};

QXResult GetThreadService(std::shared_ptr<IQXThreadService>& service);
