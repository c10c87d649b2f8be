#include "shell/win/QXWinMFCGlimmerboxApplicationActivity.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/win/QXWinMFCDirectoryService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"

// Registered in this order: directory, application bar, message callbacks,
// update, menu, HTTP client factory, input hooks. Each joins as it is built.
QXResult QXWinMFCGlimmerboxApplicationActivity::OnStart() {
    auto& manager = GetServiceManager();
    manager.RegisterService<IQXDirectoryService>(std::make_shared<QXWinMFCDirectoryService>());
    manager.RegisterService<IQXMessageCallbackService>(std::make_shared<QXWinMFCMessageCallbackService>());
    manager.RegisterService<IQXHttpClientFactoryService>(
        std::make_shared<QXWinMFCHttpClientFactoryService>());
    return QXResult::Ok;
}
