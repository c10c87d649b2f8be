/*
 * Free functions that look up the registered action service anew on each call and forward to it,
 * so callers need no service pointer. Both execute calls share one helper and differ only in the
 * async flag.
 */
#include "framework/core/IQXActionService.h"

#include "framework/core/QXServiceManager.h"

QXRect ToolbarButtonAnchorRect;

QXResult GetActionService(std::shared_ptr<IQXActionService>& service) {
    return GetTypedService(service);
}

QXResult AddAction(std::shared_ptr<IQXAction> action) {
    std::shared_ptr<IQXActionService> service;
    if (GetActionService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    return service->RegisterAction(std::move(action));
}

namespace {
QXResult ExecuteWithService(const wchar_t* text, bool async) {
    std::shared_ptr<IQXActionService> service;
    // Any lookup failure becomes NotAvailable, whatever code the lookup gave.
    if (GetActionService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    return service->ExecuteAction(text, async);
}
} // namespace

QXResult ExecuteAction(const wchar_t* text) {
    return ExecuteWithService(text, false);
}

QXResult ExecuteActionAsync(const wchar_t* text) {
    return ExecuteWithService(text, true);
}
