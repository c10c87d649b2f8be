/*
 * Finds the registered update check service by its interface type.
 */
#include "framework/core/IQXUpdateService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetUpdateService(std::shared_ptr<IQXUpdateService>& service) {
    return GetTypedService(service);
}
