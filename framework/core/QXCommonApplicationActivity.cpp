#include "framework/core/QXCommonApplicationActivity.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXXMLPreferenceService.h"

// The core's own places among the framework's actions; the view layer hands
// in the others (see QXViewFramework).
QXCommonApplicationActivity::QXCommonApplicationActivity() {
    SetActionMaker<QXActionNoAction>(1);
    SetActionMaker<QXActionWritePreferenceBoolean>(11);
    SetActionMaker<QXActionWritePreferenceInteger>(12);
    SetActionMaker<QXActionWritePreferenceString>(13);
    SetActionMaker<QXActionShowMenu>(14);
    SetActionMaker<QXActionSetFullScreen>(15);
}

void QXCommonApplicationActivity::SetActionMaker(int place, ActionMaker maker) {
    m_actionMakers[place] = std::move(maker);
}

void QXCommonApplicationActivity::SetServiceMaker(std::string_view interfaceName, ServiceMaker maker) {
    m_makers[std::string(interfaceName)] = std::move(maker);
}

void QXCommonApplicationActivity::RegisterFromMaker(std::string_view interfaceName) {
    auto it = m_makers.find(interfaceName);
    if (it == m_makers.end() || !it->second)
        return;
    // A service that cannot be made is skipped.
    if (auto service = it->second())
        (void)GetServiceManager().RegisterService(interfaceName, std::move(service));
}

// The framework's services in their fixed order (locale, action, view,
// event, theme, preferences, OAuth 1.0, OAuth 2.0, thread), then the
// framework's actions.
QXResult QXCommonApplicationActivity::OnCreate() {
    // Registration results are not looked at: a name filed twice keeps its
    // first service, and the start goes on.
    auto& manager = GetServiceManager();
    (void)manager.RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>());
    (void)manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>());
    RegisterFromMaker("IQXViewService");
    (void)manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>());
    RegisterFromMaker("IQXThemeService");
    (void)manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>());
    RegisterFromMaker("IQXOAuth10Service");
    RegisterFromMaker("IQXOAuth20Service");
    (void)manager.RegisterService<IQXThreadService>(std::make_shared<QXThreadService>());
    // Added once the action service is in place; an action that cannot be
    // made is skipped.
    for (const auto& [place, maker] : m_actionMakers) {
        if (!maker)
            continue;
        if (auto action = maker())
            (void)AddAction(std::move(action));
    }
    return QXResult::Ok;
}

QXResult QXCommonApplicationActivity::OnStart() {
    return GetServiceManager().InitializeAll();
}

QXResult QXCommonApplicationActivity::OnPause() {
    return GetServiceManager().StopAll();
}

QXResult QXCommonApplicationActivity::OnDestroy() {
    return GetServiceManager().TerminateAll();
}
