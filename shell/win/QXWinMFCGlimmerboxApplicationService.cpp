#include "shell/win/QXWinMFCGlimmerboxApplicationService.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXSystemQueries.h"
#include "shell/win/QXWinMFCApplicationClient.h"

QXResult QXWinMFCGlimmerboxApplicationService::Initialize() {
    // Adding a listener always succeeds once the event service is there;
    // without one there is no theme change to hear.
    (void)AddEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(shared_from_this()));
    return QXResult::Ok;
}

QXResult QXWinMFCGlimmerboxApplicationService::Terminate() {
    // Added once by Initialize; an event service gone already has no list.
    (void)RemoveEventListener<EQXTheme>(std::static_pointer_cast<EQXTheme>(shared_from_this()));
    return QXResult::Ok;
}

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

QXResult QXWinMFCGlimmerboxApplicationService::OnThemeChanged() {
    std::shared_ptr<IQXApplicationClient> client;
    if (GetApplicationClient(client) != QXResult::Ok || !client)
        return QXResult::Ok;
    // The colours and sizes are the new theme's: paint everything again now
    // and lay the window out for the new sizes. Without a window neither
    // has anything to do.
    if (auto window = std::dynamic_pointer_cast<QXWinMFCApplicationClient>(client))
        (void)window->Redraw();
    (void)client->UpdateLayout();
    return QXResult::Ok;
}
