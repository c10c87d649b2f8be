/*
 * Fetches the registered HTTP client factory on each call and passes its own result through; a
 * failed lookup becomes NotAvailable, whatever code it gave.
 */
#include "framework/core/IQXHttpClientFactoryService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetHttpClientFactoryService(std::shared_ptr<IQXHttpClientFactoryService>& service) {
    return GetTypedService(service);
}

QXResult CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) {
    std::shared_ptr<IQXHttpClientFactoryService> factory;
    if (GetHttpClientFactoryService(factory) != QXResult::Ok || !factory)
        return QXResult::NotAvailable;
    return factory->CreateHttpClient(client);
}
