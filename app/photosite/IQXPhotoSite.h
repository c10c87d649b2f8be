#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <cstdint>
#include <memory>
#include <string>

class IQXBrowser;
class IQXPhotoAccount;
class IQXPhotoAlbumDataLoader;
class IQXPhotoSiteOthersAccountDetail;

// The kind of a photo source, as GetCategory gives it.
enum class PhotoSiteCategory : std::int32_t {
    Sns = 0,   // a web service the user signs in to
    Cloud = 1, // cloud storage
    Local = 2, // a local folder
};

// One kind of photo source: a web service or a kind of folder. Every Create
// operation makes a new object.
class IQXPhotoSite : public IQXObject {
public:
    virtual QXResult GetUniqueName(std::wstring& name) = 0;
    // Localised.
    virtual QXResult GetDisplayName(std::wstring& name) = 0;
    // A PhotoSiteCategory value.
    virtual QXResult GetCategory(std::int32_t& category) = 0;
    // A new, empty account of the site's account class; Failed when none
    // was made.
    virtual QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) = 0;
    // Starts adding an account in `browser`; the account is added when the
    // sign-in ends.
    virtual QXResult StartAddAccount(std::shared_ptr<IQXBrowser> browser) = 0;
    // Reads the account's profile again and saves the account.
    virtual QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) = 0;
    virtual QXResult AllowsMultipleAccounts(bool& allows) = 0;
    virtual QXResult CanChangeAutoFilterOrder(bool& can) = 0;
    // Ok with an empty pointer for a site without accounts of other people;
    // Failed when none was made.
    virtual QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) = 0;
    // Failed when none was made.
    virtual QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) = 0;
};
