#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

// What the photo slider page offers the previous and next actions: the
// actions find it on the active view (a cast of the view). UI thread.
class IQXPhotoSliderView : public IQXObject {
public:
    // Whether a photo comes before the one shown.
    virtual QXResult HasPrevious(bool& has) = 0;
    // Shows the photo before the one shown.
    virtual QXResult Previous() = 0;
    // Whether a photo comes after the one shown.
    virtual QXResult HasNext(bool& has) = 0;
    // Shows the photo after the one shown.
    virtual QXResult Next() = 0;
};
