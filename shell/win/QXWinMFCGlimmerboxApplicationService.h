#pragma once

#include "app/pages/QXGlimmerboxApplicationService.h"

class QXWinMFCGlimmerboxApplicationService final : public QXGlimmerboxApplicationService {
public:
    using QXGlimmerboxApplicationService::QXGlimmerboxApplicationService;

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;
    QXResult GetVersionString(std::wstring& version) override;
};
