#include "app/pages/QXGlimmerboxApplicationActivity.h"

#include "app/accounts/QXPhotoService.h"
#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXGlimmerboxDirectory.h"
#include "app/pages/QXViewBuilders.h"
#include "app/photosite/QXOAuthServices.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/view/IQXViewService.h"
#include "framework/view/QXViewFramework.h"

QXGlimmerboxApplicationActivity::QXGlimmerboxApplicationActivity() {
    InstallViewFramework(*this);
    InstallOAuthServices(*this);
}

// The application's registration table: the photo, slideshow-transition and
// slideshow-filter services, the application's actions
// (CreateApplicationActions), its view builders (MakeGlimmerboxViewBuilders)
// and the sign-in sites. The photo service makes its sites and loads the
// accounts when the application has started.
QXResult QXGlimmerboxApplicationActivity::OnCreateApplication() {
    auto& manager = GetServiceManager();
    // A refused registration (the name taken already) leaves the first one
    // in place; the create step goes on either way.
    (void)manager.RegisterService<IQXPhotoService>(std::make_shared<QXPhotoService>());
    (void)manager.RegisterService<IQXPhotoSlideshowTransitionService>(
        std::make_shared<QXPhotoSlideshowTransitionService>());
    (void)manager.RegisterService<IQXPhotoSlideshowFilterService>(
        std::make_shared<QXPhotoSlideshowFilterService>());
    // The application's actions, then the view builders, each in its fixed
    // order; a name taken already keeps its first entry.
    (void)RegisterApplicationActions();
    std::shared_ptr<IQXViewService> views;
    if (GetViewService(views) == QXResult::Ok) {
        for (auto& builder : MakeGlimmerboxViewBuilders())
            (void)views->RegisterViewBuilder(std::move(builder));
    }
    // The sign-in descriptors; a missing OAuth service leaves them out.
    (void)RegisterOAuthSites();
    return QXResult::Ok;
}

// Runs after every service has been initialised, so the framework's tokens
// are filed before the application's and keep their paths.
QXResult QXGlimmerboxApplicationActivity::OnStartApplication() {
    std::shared_ptr<IQXDirectoryService> directories;
    if (GetDirectoryService(directories) == QXResult::Ok)
        (void)directories->AddDirectory(std::make_shared<QXGlimmerboxDirectory>()); // always Ok
    return QXResult::Ok;
}

// Shows the home page as the first view, a moment after start-up so that the
// main window is up first.
QXResult QXGlimmerboxApplicationActivity::OnPostStartApplication() {
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) != QXResult::Ok)
        return QXResult::NotAvailable;
    return messages->PostFunctionAfter(kFirstViewDelayMs,
                                       [] { return static_cast<int>(ExecuteAction(L"ShowView(Home)")); });
}
