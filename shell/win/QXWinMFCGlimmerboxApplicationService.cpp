#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"

#include "GlimmerboxVersion.h"

QXResult QXWinMFCGlimmerboxApplicationService::GetName(std::wstring& name) {
    name = L"QXWinMFCGlimmerboxApplicationService";
    return QXResult::Ok;
}

QXResult QXWinMFCGlimmerboxApplicationService::GetVersionString(std::wstring& version) {
    const char* text = GLIMMERBOX_VERSION_TEXT;
    version.assign(text, text + std::char_traits<char>::length(text));
    return QXResult::Ok;
}
