#pragma once

#include "framework/core/IQXApplicationService.h"

// Base of the platform activity: every step answers Ok and does nothing; the
// application's platform activity overrides the steps in which it registers
// the platform's services.
class QXWinMFCApplicationActivity : public IQXApplicationActivity {
public:
    QXResult OnCreate() override { return QXResult::Ok; }
    QXResult OnStart() override { return QXResult::Ok; }
    QXResult OnResume() override { return QXResult::Ok; }
    QXResult OnPause() override { return QXResult::Ok; }
    QXResult OnDestroy() override { return QXResult::Ok; }
    QXResult OnCreateApplication() override { return QXResult::Ok; }
    QXResult OnStartApplication() override { return QXResult::Ok; }
    QXResult OnResumeApplication() override { return QXResult::Ok; }
    QXResult OnPostStartApplication() override { return QXResult::Ok; }
    QXResult OnPauseApplication() override { return QXResult::Ok; }
    QXResult OnDestroyApplication() override { return QXResult::Ok; }
};
