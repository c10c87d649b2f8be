#pragma once

#include "framework/core/QXCommonApplicationActivity.h"

// The application's activity: on top of the framework's registrations it
// brings in the application's own services, actions, view builders and
// sites, and asks for the first view once the application runs.
class QXGlimmerboxApplicationActivity : public QXCommonApplicationActivity {
public:
    QXGlimmerboxApplicationActivity();

    QXResult OnCreateApplication() override;
    QXResult OnStartApplication() override;
    QXResult OnResumeApplication() override { return QXResult::Ok; }
    QXResult OnPostStartApplication() override;
    QXResult OnPauseApplication() override { return QXResult::Ok; }
    QXResult OnDestroyApplication() override { return QXResult::Ok; }

    static constexpr int kFirstViewDelayMs = 100;
};
