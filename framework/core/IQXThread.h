#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <cstdint>

// A unit of work for a worker thread of the thread service. `Run` runs on the
// worker; once it has returned, `OnRunEnd` runs on the UI thread with the
// value `Run` left in `result`. The return codes of both are ignored.
class IQXThread : public IQXObject {
public:
    virtual QXResult Run(void* parameter, std::uintptr_t& result) = 0;
    virtual QXResult OnRunEnd(std::uintptr_t result) = 0;
    virtual QXResult Pause() = 0;
    virtual QXResult Resume() = 0;
    // Asks the body to finish soon.
    virtual QXResult Stop() = 0;
};
