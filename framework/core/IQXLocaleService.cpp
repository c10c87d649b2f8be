/*
 * Looks up the registered locale service and reads texts through it, with empty-text fallbacks
 * that let callers use the returned pointer without a null check.
 */
#include "framework/core/IQXLocaleService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetLocaleService(std::shared_ptr<IQXLocaleService>& service) {
    return GetTypedService(service);
}

const wchar_t* GetLocalizedString(const std::wstring& key) {
    std::shared_ptr<IQXLocaleService> service;
    if (GetLocaleService(service) != QXResult::Ok)
        return L"";
    const wchar_t* text = L"";
    // An unknown key leaves the empty text in place.
    (void)service->GetString(key, text);
    return text ? text : L"";
}
