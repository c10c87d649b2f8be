#pragma once

#include "framework/core/IQXApplicationService.h"

// The portable activity: registers the framework's services and actions,
// and starts and ends the service manager. The application derives from it
// and fills in the *Application slots.
class QXCommonApplicationActivity : public IQXApplicationActivity {
public:
    QXResult OnCreate() override;
    QXResult OnStart() override;
    QXResult OnResume() override { return QXResult::Ok; }
    QXResult OnPause() override;
    QXResult OnDestroy() override;
};
