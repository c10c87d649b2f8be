#pragma once

#include "app/album/IQXPhotoBase.h"

// An album: a photo object with a count of items.
class IQXPhotoAlbum : public IQXPhotoBase {
public:
    virtual QXResult GetItemCount(int& count) = 0;
    virtual QXResult SetItemCount(int count) = 0;
};
