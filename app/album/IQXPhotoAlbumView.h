#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

// What the album page offers the zoom actions: the actions find it on the
// active view (a cast of the view) and ask it before they act. UI thread.
class IQXPhotoAlbumView : public IQXObject {
public:
    // Whether a larger tile size than the current one exists.
    virtual QXResult CanZoomIn(bool& can) = 0;
    // Shows the tiles one size larger.
    virtual QXResult ZoomIn() = 0;
    // Whether a smaller tile size than the current one exists.
    virtual QXResult CanZoomOut(bool& can) = 0;
    // Shows the tiles one size smaller.
    virtual QXResult ZoomOut() = 0;
};
