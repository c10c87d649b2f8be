#pragma once

#include "framework/core/IQXApplicationService.h"

// The platform activity: registers the services that need the desktop
// platform when the application starts. Every other step does nothing.
class QXWinMFCGlimmerboxApplicationActivity : public IQXApplicationActivity {
public:
    QXResult OnCreate() override { return QXResult::Ok; }
    QXResult OnStart() override;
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
