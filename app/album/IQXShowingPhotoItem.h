#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <cstdint>

// A view that shows one photo of an album's item list at a time, or points
// at one (the album page, the photo slider page, the slideshow): the
// actions that start a slideshow or a slider from the active view ask it
// where to start. UI thread.
class IQXShowingPhotoItem : public IQXObject {
public:
    // Whether the view shows (or points at) a photo now.
    virtual QXResult HasShowingPhotoItem(bool& has) = 0;
    // The index of that photo in the album's item list.
    virtual QXResult GetShowingPhotoItemIndex(std::uint32_t& index) = 0;
};
