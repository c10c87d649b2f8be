/*
 * Fetches the application bar service by handing the lookup to GetTypedService.
 */
#include "framework/view/IQXApplicationBarService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetApplicationBarService(std::shared_ptr<IQXApplicationBarService>& service) {
    return GetTypedService(service);
}
