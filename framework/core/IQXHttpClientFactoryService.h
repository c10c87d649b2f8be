#pragma once

#include "framework/core/IQXHttpClient.h"
#include "framework/core/IQXService.h"

#include <memory>

// Makes HTTP clients, one per request.
class IQXHttpClientFactoryService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXHttpClientFactoryService";
    // Ok with a new client; Failed when it cannot be made.
    virtual QXResult CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) = 0;
};

QXResult GetHttpClientFactoryService(std::shared_ptr<IQXHttpClientFactoryService>& service);

// A new client from the registered factory; NotAvailable when there is none.
QXResult CreateHttpClient(std::shared_ptr<IQXHttpClient>& client);
