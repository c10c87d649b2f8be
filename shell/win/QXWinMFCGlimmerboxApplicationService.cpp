#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"

#include "framework/core/QXSystemQueries.h"

QXResult QXWinMFCGlimmerboxApplicationService::GetName(std::wstring& name) {
    name = L"QXWinMFCGlimmerboxApplicationService";
    return QXResult::Ok;
}

QXResult QXWinMFCGlimmerboxApplicationService::GetVersionString(std::wstring& version) {
    std::wstring text;
    ::GetVersionString(text);
    version += text;
    return QXResult::Ok;
}
