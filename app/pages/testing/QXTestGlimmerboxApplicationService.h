#pragma once

#include "app/pages/QXGlimmerboxApplicationService.h"

// The application's names without activities or client; the version is the
// shell's, fixed here.
class QXTestGlimmerboxApplicationService : public QXGlimmerboxApplicationService {
public:
    QXTestGlimmerboxApplicationService() : QXGlimmerboxApplicationService(nullptr, nullptr, nullptr) {}
    QXResult GetVersionString(std::wstring& version) override {
        version = L"0";
        return QXResult::Ok;
    }
};
