#include "framework/view/QXViewFramework.h"

#include "framework/core/QXCommonApplicationActivity.h"
#include "framework/view/QXThemeService.h"
#include "framework/view/QXViewService.h"

void InstallViewFramework(QXCommonApplicationActivity& activity) {
    activity.SetServiceMaker(IQXViewService::kInterfaceName,
                             [] { return std::make_shared<QXViewService>(); });
    activity.SetServiceMaker(IQXThemeService::kInterfaceName,
                             [] { return std::make_shared<QXThemeService>(); });
}
