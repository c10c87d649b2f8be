#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include "framework/core/win/QXcURLHttpClient.h"

#include <new>

QXWinMFCHttpClientFactoryService::QXWinMFCHttpClientFactoryService() {
    EnsureCurlGlobalInit();
}

QXResult QXWinMFCHttpClientFactoryService::GetName(std::wstring& name) {
    name = L"QXWinMFCHttpClientFactoryService";
    return QXResult::Ok;
}

QXResult QXWinMFCHttpClientFactoryService::CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) {
    try {
        client = std::make_shared<QXcURLHttpClient>();
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
