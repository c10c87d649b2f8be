/*
 * Gives the common activity makers for the view layer, so no service is built here. Services are
 * keyed by interface name and actions by a numbered place.
 */
#include "framework/view/QXViewFramework.h"

#include "framework/core/QXCommonApplicationActivity.h"
#include "framework/view/QXThemeActions.h"
#include "framework/view/QXThemeService.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"

void InstallViewFramework(QXCommonApplicationActivity& activity) {
    // The service must be owned by a shared pointer: QXViewService locks weak_from_this to listen
    // for the program's end and to finish views created later.
    activity.SetServiceMaker(IQXViewService::kInterfaceName,
                             [] { return std::make_shared<QXViewService>(); });
    activity.SetServiceMaker(IQXThemeService::kInterfaceName,
                             [] { return std::make_shared<QXThemeService>(); });
    // The view layer's places among the framework's actions.
    activity.SetActionMaker<QXActionShowView>(2);
    activity.SetActionMaker<QXActionPreviousView>(3);
    activity.SetActionMaker<QXActionReturnRootView>(4);
    activity.SetActionMaker<QXActionRefreshView>(5);
    activity.SetActionMaker<QXActionReplaceActiveView>(6);
    activity.SetActionMaker<QXActionSetTheme>(7);
    activity.SetActionMaker<QXActionSetThemeColorSetting>(8);
    activity.SetActionMaker<QXActionSetThemeColorDepthSetting>(9);
    activity.SetActionMaker<QXActionEnableTouchUI>(10);
    // Places 11 to 15 are not set here.
    activity.SetActionMaker<QXActionShowApplicationBar>(16);
}
