#pragma once

#include "framework/core/IQXHttpClientFactoryService.h"

// Makes libcurl clients. No state; starting it starts libcurl's global state.
class QXWinMFCHttpClientFactoryService final : public IQXHttpClientFactoryService {
public:
    QXWinMFCHttpClientFactoryService();

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    QXResult CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) override;
};
