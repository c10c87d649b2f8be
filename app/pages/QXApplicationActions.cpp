/*
 * Builds the application's actions and hands them to the action service.
 * RegisterApplicationActions walks the list that CreateApplicationActions makes afresh at each
 * call, so an action added to the list is registered too, and the list's order is the order of
 * registration.
 */
#include "app/pages/QXApplicationActions.h"

#include "app/pages/QXAccountActions.h"
#include "app/pages/QXAlbumChoiceActions.h"
#include "app/pages/QXPhotoShowActions.h"
#include "framework/core/IQXActionService.h"

std::vector<std::shared_ptr<IQXAction>> CreateApplicationActions() {
    return {
        std::make_shared<QXActionShowNewAccountView>(),
        std::make_shared<QXActionShowEditAccountView>(),
        std::make_shared<QXActionSetPhotoSlideshowFilter>(),
        std::make_shared<QXActionSetPhotoSlideshowTransition>(),
        std::make_shared<QXActionShowSettingView>(),
        std::make_shared<QXActionRemovePhotoCache>(),
        std::make_shared<QXActionCreatePhotoAccountOthers>(),
        std::make_shared<QXActionRemovePhotoAccount>(),
        std::make_shared<QXActionStartPhotoSlideshow>(),
        std::make_shared<QXActionStopPhotoSlideshow>(),
        std::make_shared<QXActionPhotoSliderPrevious>(),
        std::make_shared<QXActionPhotoSliderNext>(),
        std::make_shared<QXActionPhotoAlbumResizeThumbnail>(),
        std::make_shared<QXActionSetPhotoAlbumViewAutoFilterKind>(),
        std::make_shared<QXActionSetPhotoAlbumViewAutoFilterOrder>(),
        std::make_shared<QXActionSetPhotoAlbumViewSortKind>(),
        std::make_shared<QXActionSetPhotoAlbumViewSortOrder>(),
        std::make_shared<QXActionPhotoOpenOriginal>(),
    };
}

QXResult RegisterApplicationActions() {
    QXResult first = QXResult::Ok;
    // The loop goes on after a refusal, and only the first one is kept. If the 3rd and the 7th
    // action were refused, the other 16 would still be registered and the 3rd one's result
    // returned.
    for (auto& action : CreateApplicationActions()) {
        QXResult added = AddAction(action);
        if (added != QXResult::Ok && first == QXResult::Ok)
            first = added;
    }
    return first;
}
