/*
 * Finds the registered popup menu service by its interface type.
 */
#include "framework/core/IQXMenuService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetMenuService(std::shared_ptr<IQXMenuService>& service) {
    return GetTypedService(service);
}
