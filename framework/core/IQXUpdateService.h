#pragma once

#include "framework/core/IQXService.h"

#include <memory>

// Told on the UI thread whether a newer release of the program exists.
class IQXUpdateHandler : public IQXObject {
public:
    virtual QXResult OnUpdateChecked(bool updateAvailable) = 0;
};

// Asks the maker's update page whether a newer release exists.
class IQXUpdateService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXUpdateService";
    // UI thread. Once a check has completed today, tells `handler` at once
    // and answers its result; otherwise starts a check (or joins the one
    // running) and tells the handler later, on the UI thread, when the
    // check succeeds. The handler is held weakly: one gone by then is not
    // told. False when no update address is set (nothing is sent then).
    virtual QXResult CheckUpdate(std::shared_ptr<IQXUpdateHandler> handler) = 0;
};

QXResult GetUpdateService(std::shared_ptr<IQXUpdateService>& service);
