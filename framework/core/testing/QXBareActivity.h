#pragma once

#include "framework/core/QXCommonApplicationActivity.h"

// The framework's common activity without an application on top: every
// application slot answers Ok and does nothing.
class QXBareActivity final : public QXCommonApplicationActivity {
public:
    QXResult OnCreateApplication() override { return QXResult::Ok; }
    QXResult OnStartApplication() override { return QXResult::Ok; }
    QXResult OnResumeApplication() override { return QXResult::Ok; }
    QXResult OnPostStartApplication() override { return QXResult::Ok; }
    QXResult OnPauseApplication() override { return QXResult::Ok; }
    QXResult OnDestroyApplication() override { return QXResult::Ok; }
};
