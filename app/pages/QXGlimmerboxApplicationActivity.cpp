#include "app/pages/QXGlimmerboxApplicationActivity.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXMessageCallbackService.h"

// The photo, slideshow-transition and slideshow-filter services, the
// application's actions, view builders and sign-in sites register here as
// they are built.
QXResult QXGlimmerboxApplicationActivity::OnCreateApplication() {
    return QXResult::Ok;
}

// The application's directory provider is added here once the directory
// service exists.
QXResult QXGlimmerboxApplicationActivity::OnStartApplication() {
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
