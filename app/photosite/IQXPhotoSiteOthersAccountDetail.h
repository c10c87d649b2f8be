#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>
#include <vector>

class IQXPhotoAccount;

// The site through which accounts for other people's public photos are
// made; each such account reads its photos through one of the user's own
// accounts (its owner).
class IQXPhotoSiteOthersAccountDetail : public IQXObject {
public:
    // Appends the user's own accounts through which a person can be added;
    // False when the site is gone.
    virtual QXResult GetOwnAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) = 0;
    // The label and description of the add-account page's person field.
    virtual QXResult GetUIDTexts(std::wstring& label, std::wstring& description) = 0;
    // A new account that reads the person's photos through `owner`; nothing
    // is saved or registered.
    virtual QXResult CreateAccount(const std::wstring& userId, const std::wstring& displayName,
                                   const std::wstring& linkURL, std::shared_ptr<IQXPhotoAccount> owner,
                                   std::shared_ptr<IQXPhotoAccount>& account) = 0;
    // Finds, creates, saves and registers the person's account; on failure
    // `message` holds a localised text for the user.
    virtual QXResult AddAccount(const std::wstring& person, const std::wstring& ownerUniqueName,
                                std::wstring& message) = 0;
    // Reads the person's name, picture and link again into `account`.
    virtual QXResult UpdateAccount(std::shared_ptr<IQXPhotoAccount> account) = 0;
    // Ok when the person was found, else False.
    virtual QXResult LookUpUser(const std::wstring& userId, std::shared_ptr<IQXPhotoAccount> owner,
                                std::wstring& displayName, std::wstring& pictureURL,
                                std::wstring& profileLink) = 0;
};
