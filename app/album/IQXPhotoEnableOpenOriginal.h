#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

// A view that can open the original of the photo it shows (the photo's web
// page, or the file of a local photo) outside the program: the album page
// and the photo slider page. The open-original action finds it on the
// active view (a cast of the view). UI thread.
class IQXPhotoEnableOpenOriginal : public IQXObject {
public:
    // Whether there is an original to open now.
    virtual QXResult CanOpenOriginal(bool& can) = 0;
    // Opens it.
    virtual QXResult OpenOriginal() = 0;
};
