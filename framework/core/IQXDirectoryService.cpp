/*
 * Fetches the directory service through the service manager's typed lookup.
 */
#include "framework/core/IQXDirectoryService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetDirectoryService(std::shared_ptr<IQXDirectoryService>& service) {
    return GetTypedService(service);
}
