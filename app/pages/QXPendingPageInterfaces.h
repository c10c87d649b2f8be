/*
 * Declares zooming, stepping, lookup and opening of photos as pure virtual interfaces, with
 * yes-or-no queries beside the calls they concern.
 */
#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <cstdint>

class IQXPhotoAlbumView : public IQXObject {
public:
    /* The answer comes back through `can`, because the return value is the QXResult of the call
       itself. */
    virtual QXResult CanZoomIn(bool& can) = 0;
    virtual QXResult ZoomIn() = 0;
    virtual QXResult CanZoomOut(bool& can) = 0;
    virtual QXResult ZoomOut() = 0;
};

class IQXPhotoSliderView : public IQXObject {
public:
    virtual QXResult HasPrevious(bool& has) = 0;
    virtual QXResult Previous() = 0;
    virtual QXResult HasNext(bool& has) = 0;
    virtual QXResult Next() = 0;
};

class IQXShowingPhotoItem : public IQXObject {
public:
    virtual QXResult HasShowingPhotoItem(bool& has) = 0;
    virtual QXResult GetShowingPhotoItemIndex(std::uint32_t& index) = 0;
};

class IQXPhotoEnableOpenOriginal : public IQXObject {
public:
    virtual QXResult CanOpenOriginal(bool& can) = 0;
    virtual QXResult OpenOriginal() = 0;
};
