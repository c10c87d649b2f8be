#include "app/pages/QXGlimmerboxApplicationActivity.h"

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

// The first view is asked for here once views can be shown.
QXResult QXGlimmerboxApplicationActivity::OnPostStartApplication() {
    return QXResult::Ok;
}
