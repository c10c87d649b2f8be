/*
 * Sets up what the setting pages need around them: the slideshow's filter and transition services,
 * and the actions that change views, theme, preferences and slideshow choices. The services go
 * into the global service manager, the actions into the action service, which must be available
 * before the call.
 */
#include "app/pages/testing/SettingPageServices.h"

#include "app/pages/QXAccountActions.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/QXThemeActions.h"
#include "framework/view/QXViewActions.h"

#include <gtest/gtest.h>

#include <memory>

namespace pagetest {

// Returns void because ASSERT_EQ needs it. A failed ASSERT_EQ leaves only this function, so the
// calling test runs on unless it checks for a fatal failure.
void AddSettingPageServices() {
    auto& manager = GetServiceManager();
    auto filters = std::make_shared<QXPhotoSlideshowFilterService>();
    auto transitions = std::make_shared<QXPhotoSlideshowTransitionService>();
    EXPECT_EQ(manager.RegisterService<IQXPhotoSlideshowFilterService>(filters), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXPhotoSlideshowTransitionService>(transitions), QXResult::Ok);
    EXPECT_EQ(filters->Initialize(), QXResult::Ok);
    EXPECT_EQ(transitions->Initialize(), QXResult::Ok);
    std::shared_ptr<IQXActionService> actions;
    // Fatal, unlike the checks around it, because the loop below dereferences `actions`.
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    const std::shared_ptr<IQXAction> made[] = {
        std::make_shared<QXActionShowView>(),
        std::make_shared<QXActionPreviousView>(),
        std::make_shared<QXActionRefreshView>(),
        std::make_shared<QXActionSetThemeColorSetting>(),
        std::make_shared<QXActionSetThemeColorDepthSetting>(),
        std::make_shared<QXActionEnableTouchUI>(),
        std::make_shared<QXActionWritePreferenceBoolean>(),
        std::make_shared<QXActionWritePreferenceInteger>(),
        std::make_shared<QXActionSetPhotoSlideshowFilter>(),
        std::make_shared<QXActionSetPhotoSlideshowTransition>(),
    };
    // A refused action is recorded as a failure and the loop goes on, so one run shows every
    // action that could not be registered.
    for (const auto& action : made)
        EXPECT_EQ(actions->RegisterAction(action), QXResult::Ok);
}

} // namespace pagetest
