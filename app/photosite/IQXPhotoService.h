#pragma once

#include "framework/core/IQXService.h"

#include <cstdint>
#include <memory>
#include <string>

class IQXPhotoAccount;
class IQXPhotoSite;

// The registry of photo sites and linked accounts. Accounts are keyed by
// their site's unique name and their own. The site list is fixed once the
// application has started; the account map changes on the UI thread only.
class IQXPhotoService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXPhotoService";

    virtual QXResult GetSiteCount(std::int32_t& count) = 0;
    // InvalidArgument when `index` is not below the count.
    virtual QXResult GetSite(unsigned index, std::shared_ptr<IQXPhotoSite>& site) = 0;
    // False (site untouched) when no site has exactly that name.
    virtual QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXPhotoSite>& site) = 0;
    virtual QXResult GetAccountCount(std::int32_t& count) = 0;
    // InvalidArgument when `index` is not below the count.
    virtual QXResult GetAccount(unsigned index, std::shared_ptr<IQXPhotoAccount>& account) = 0;
    // InvalidArgument when no account has that key.
    virtual QXResult FindAccount(const std::wstring& siteName, const std::wstring& accountName,
                                 std::shared_ptr<IQXPhotoAccount>& account) = 0;
    // InvalidArgument for an empty pointer; an account stored under the
    // same key is replaced.
    virtual QXResult AddAccount(std::shared_ptr<IQXPhotoAccount> account) = 0;
    // Refreshes the account's profile and clears its photo cache; False when
    // its site is not registered, InvalidArgument without such an account.
    virtual QXResult RemoveCache(const std::wstring& siteName, const std::wstring& accountName) = 0;
    // RemoveCache for every account.
    virtual QXResult RemoveAllCaches() = 0;
    // Removes the account, the accounts of other people that depend on it,
    // and their files; InvalidArgument without such an account.
    virtual QXResult RemoveAccount(const std::wstring& siteName, const std::wstring& accountName,
                                   bool removeCache) = 0;
    // Loads every account file.
    virtual QXResult LoadAccounts() = 0;
};

QXResult GetPhotoService(std::shared_ptr<IQXPhotoService>& service);
