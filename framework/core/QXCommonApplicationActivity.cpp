#include "framework/core/QXCommonApplicationActivity.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"

QXResult QXCommonApplicationActivity::OnCreate() {
    auto& manager = GetServiceManager();
    manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>());
    manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>());
    manager.RegisterService<IQXThreadService>(std::make_shared<QXThreadService>());
    return QXResult::Ok;
}

QXResult QXCommonApplicationActivity::OnStart() {
    return GetServiceManager().InitializeAll();
}

QXResult QXCommonApplicationActivity::OnPause() {
    return GetServiceManager().StopAll();
}

QXResult QXCommonApplicationActivity::OnDestroy() {
    return GetServiceManager().TerminateAll();
}
