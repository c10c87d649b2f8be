#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <string>

// A service in the registry. Every service interface derives from this and
// declares its registry key as
//     static constexpr const char* kInterfaceName = "IQXSomethingService";
// The key decides the tie order of start and stop, so it must be the
// interface's own name spelled exactly.
class IQXService : public IQXObject {
public:
    virtual QXResult Initialize() = 0;
    virtual QXResult Stop() = 0;
    virtual QXResult Terminate() = 0;
    virtual QXResult GetName(std::wstring& name) = 0;
};

// Optional second interface of a service, found by a dynamic cast.
class IQXServicePriority : public IQXObject {
public:
    virtual QXResult GetStartPriority(int& priority) = 0;
    virtual QXResult GetStopPriority(int& priority) = 0;
};
