/*
 * Finds the registered UI-thread callback service by its interface type.
 */
#include "framework/core/IQXMessageCallbackService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetMessageCallbackService(std::shared_ptr<IQXMessageCallbackService>& service) {
    return GetTypedService(service);
}
