#pragma once

#include "app/accounts/QXUtf16Order.h"
#include "app/photosite/IQXPhotoService.h"
#include "framework/core/QXListeners.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The registry of photo sites and of the user's accounts. The sites are made
// when the application has started, then the accounts are loaded from their
// files. Accounts are keyed by their site's unique name followed by their
// own, ordered by UTF-16 units. The map is changed on the UI thread; loader
// threads look sites up through their accounts, so both take a lock.
class QXPhotoService final : public IQXPhotoService,
                             public EQXApplication,
                             public std::enable_shared_from_this<QXPhotoService> {
public:
    using SiteList = std::vector<std::shared_ptr<IQXPhotoSite>>;
    // Makes the sites in the order GetSite gives them; Ok when all were made.
    using SiteFactory = std::function<QXResult(SiteList& sites)>;

    // Without a factory the application's own sites are made.
    explicit QXPhotoService(SiteFactory makeSites = {});

    // IQXService
    QXResult Initialize() override;
    QXResult Stop() override;
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    // IQXPhotoService
    QXResult GetSiteCount(std::int32_t& count) override;
    QXResult GetSite(unsigned index, std::shared_ptr<IQXPhotoSite>& site) override;
    QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXPhotoSite>& site) override;
    QXResult GetAccountCount(std::int32_t& count) override;
    QXResult GetAccount(unsigned index, std::shared_ptr<IQXPhotoAccount>& account) override;
    QXResult FindAccount(const std::wstring& siteName, const std::wstring& accountName,
                         std::shared_ptr<IQXPhotoAccount>& account) override;
    // NotFound for an account whose site is not registered: it could not be
    // found again under a key.
    QXResult AddAccount(std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult RemoveCache(const std::wstring& siteName, const std::wstring& accountName) override;
    QXResult RemoveAllCaches() override;
    QXResult RemoveAccount(const std::wstring& siteName, const std::wstring& accountName,
                           bool removeCache) override;
    // Loads "account.xml" files, then "account_others.xml" files, each in
    // the sorted order of a depth-first walk of the accounts folder (so a
    // later file of the same key replaces an earlier one the same way at
    // every start). Files that do not load are skipped and left as they are.
    QXResult LoadAccounts() override;

    // EQXApplication: the sites are made and the accounts loaded.
    QXResult OnApplicationStarted() override;
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }

private:
    // Refreshes the profile and clears the cache of one account; False
    // without its site.
    static QXResult RefreshAndClear(const std::shared_ptr<IQXPhotoAccount>& account);

    SiteFactory m_makeSites;
    mutable std::mutex m_lock;
    SiteList m_sites;
    std::map<std::wstring, std::shared_ptr<IQXPhotoAccount>, QXUtf16Less> m_accounts;
};

// The application's sites in their fixed order.
QXResult CreatePhotoSites(QXPhotoService::SiteList& sites);
