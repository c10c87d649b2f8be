/*
 * Finds the registered worker thread service by its interface type.
 */
#include "framework/core/IQXThreadService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetThreadService(std::shared_ptr<IQXThreadService>& service) {
    return GetTypedService(service);
}
