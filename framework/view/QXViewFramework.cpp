#include "framework/view/QXViewFramework.h"

#include "framework/core/QXCommonApplicationActivity.h"
#include "framework/view/QXThemeActions.h"
#include "framework/view/QXThemeService.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"

void InstallViewFramework(QXCommonApplicationActivity& activity) {
    activity.SetServiceMaker(IQXViewService::kInterfaceName,
                             [] { return std::make_shared<QXViewService>(); });
    activity.SetServiceMaker(IQXThemeService::kInterfaceName,
                             [] { return std::make_shared<QXThemeService>(); });
    activity.SetActionMaker<QXActionShowView>(L"ShowView");
    activity.SetActionMaker<QXActionPreviousView>(L"PreviousView");
    activity.SetActionMaker<QXActionReturnRootView>(L"ReturnRootView");
    activity.SetActionMaker<QXActionRefreshView>(L"RefreshView");
    activity.SetActionMaker<QXActionReplaceActiveView>(L"ReplaceActiveView");
    activity.SetActionMaker<QXActionSetTheme>(L"SetTheme");
    activity.SetActionMaker<QXActionSetThemeColorSetting>(L"SetThemeColorSetting");
    activity.SetActionMaker<QXActionSetThemeColorDepthSetting>(L"SetThemeColorDepthSetting");
    activity.SetActionMaker<QXActionEnableTouchUI>(L"EnableTouchUI");
    activity.SetActionMaker<QXActionShowApplicationBar>(L"ShowApplicationBar");
}
