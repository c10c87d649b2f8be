/*
 * Answers the framework's three name queries from two constants; the display name reuses the
 * application name, so the two texts stay equal.
 */
#include "app/pages/QXGlimmerboxApplicationService.h"

QXResult QXGlimmerboxApplicationService::GetApplicationName(std::wstring& name) {
    name = kGlimmerboxApplicationName;
    return QXResult::Ok;
}

QXResult QXGlimmerboxApplicationService::GetApplicationDisplayName(std::wstring& name) {
    name = kGlimmerboxApplicationName;
    return QXResult::Ok;
}

QXResult QXGlimmerboxApplicationService::GetVendorName(std::wstring& name) {
    name = kGlimmerboxVendorName;
    return QXResult::Ok;
}
