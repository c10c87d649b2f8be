/*
 * Both getters hand the lookup to GetTypedService, which picks the service by pointer type.
 */
#include "app/photosite/IQXOAuthServices.h"

#include "framework/core/QXServiceManager.h"

QXResult GetOAuth10Service(std::shared_ptr<IQXOAuth10Service>& service) {
    return GetTypedService(service);
}

QXResult GetOAuth20Service(std::shared_ptr<IQXOAuth20Service>& service) {
    return GetTypedService(service);
}
