#pragma once

#include "framework/core/QXApplicationService.h"

// The product's names. Both are folder names on disk (the user folder is
// <data>/<vendor>/<application>), so neither may ever change.
inline constexpr const wchar_t* kGlimmerboxApplicationName = L"Glimmerbox";
inline constexpr const wchar_t* kGlimmerboxVendorName = L"Vantile";

class QXGlimmerboxApplicationService : public QXApplicationService {
public:
    using QXApplicationService::QXApplicationService;

    QXResult GetApplicationName(std::wstring& name) override;
    QXResult GetApplicationDisplayName(std::wstring& name) override;
    QXResult GetVendorName(std::wstring& name) override;
};
