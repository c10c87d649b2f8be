#pragma once

#include "framework/core/IQXApplicationService.h"

// An application client for tests: every operation answers Ok and does
// nothing; not full screen. Tests override what they watch.
class QXIdleApplicationClient : public IQXApplicationClient {
public:
    QXResult Start() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult UpdateLayout() override { return QXResult::Ok; }
    QXResult IsFullScreen(bool& fullScreen) override {
        fullScreen = false;
        return QXResult::Ok;
    }
    QXResult SetFullScreen(bool) override { return QXResult::Ok; }
    QXResult GetViewSizeDip(QXSize&) override { return QXResult::Ok; }
    QXResult GetViewSize(QXSize&) override { return QXResult::Ok; }
    QXResult GetDisplayOrientation(QXDisplayOrientation&) override { return QXResult::Ok; }
};
