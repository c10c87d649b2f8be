#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <memory>

class IQXPhotoAccount;

// A page that shows the albums or photos of one linked account. The album
// choice actions ask it for the account, to learn from the account's site
// whether the date-group order and the sorting may change.
class IQXPhotoAlbumAccountView : public IQXObject {
public:
    // The account shown; False (out untouched) while the page has none.
    virtual QXResult GetShownAccount(std::shared_ptr<IQXPhotoAccount>& account) = 0;
};
