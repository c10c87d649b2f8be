/*
 * Holds the photo sites and the linked accounts, the latter in a map keyed by site name followed
 * by account name. When the application starts it builds the sites, then loads the account files
 * found under the accounts folder; Terminate empties both lists. One lock guards the two lists and
 * is held just to read or change them. Calls into sites and accounts are made outside it, because
 * an account may call back into the service, as GetOthersAccounts does.
 */
#include "app/accounts/QXPhotoService.h"

#include "app/accounts/QXAccountFile.h"
#include "app/accounts/QXAccountFolders.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXUtf.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Appends the account files below `folder` in a depth-first walk with the
// entries of each folder in name order. Symbolic links are not followed;
// an unreadable folder is skipped.
void CollectAccountFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& own,
                         std::vector<std::filesystem::path>& others) {
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    // The error_code forms end the loop on a failure instead of throwing; entries read before it
    // are still used.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    // Directory order is unspecified. Sorting makes the load order repeatable, which matters
    // because a later account with the same key replaces an earlier one.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        // Looks at the link itself, not its target, so a link is neither a folder nor a regular
        // file here and cannot lead the walk into a loop.
        const auto status = entry.symlink_status(error);
        if (error)
            continue;
        if (std::filesystem::is_directory(status)) {
            CollectAccountFiles(entry.path(), own, others);
        } else if (std::filesystem::is_regular_file(status)) {
            const auto name = entry.path().filename().native();
            if (name == "account.xml")
                own.push_back(entry.path());
            else if (name == "account_others.xml")
                others.push_back(entry.path());
        }
    }
}

// Site "Flickr" and account "abc" give the key "Flickrabc". FindAccount and RemoveAccount build
// the same text themselves, so the three must change together.
QXResult AccountKey(IQXPhotoAccount& account, std::wstring& key) {
    std::shared_ptr<IQXPhotoSite> site;
    std::wstring siteName, name;
    if (account.GetPhotoSite(site) != QXResult::Ok || !site || site->GetUniqueName(siteName) != QXResult::Ok)
        return QXResult::NotFound;
    (void)account.GetUniqueName(name); // an empty name keys by the site alone
    key = siteName + name;
    return QXResult::Ok;
}

} // namespace

// An empty factory falls back to CreatePhotoSites; calling an empty std::function would throw.
QXPhotoService::QXPhotoService(SiteFactory makeSites)
    : m_makeSites(makeSites ? std::move(makeSites) : SiteFactory(CreatePhotoSites)) {}

QXResult QXPhotoService::Initialize() {
    // Listening needs a shared pointer to this object, so the service must be owned by a
    // shared_ptr before this call; otherwise the result is Failed.
    auto self = weak_from_this().lock();
    return self ? AddEventListener<EQXApplication>(self) : QXResult::Failed;
}

QXResult QXPhotoService::Stop() {
    auto self = weak_from_this().lock();
    return self ? RemoveEventListener<EQXApplication>(self) : QXResult::Failed;
}

QXResult QXPhotoService::Terminate() {
    SiteList sites;
    std::map<std::wstring, std::shared_ptr<IQXPhotoAccount>, QXUtf16Less> accounts;
    {
        // Both lists are swapped out under the lock and taken apart after it is released, so
        // nothing the sites or accounts do while closing runs with the lock held.
        std::lock_guard guard(m_lock);
        sites.swap(m_sites);
        accounts.swap(m_accounts);
    }
    sites.clear();
    for (auto& [key, account] : accounts)
        (void)account->ReleaseAlbumLoaders(); // always Ok
    return QXResult::Ok;
}

QXResult QXPhotoService::GetName(std::wstring& name) {
    name = L"QXPhotoService";
    return QXResult::Ok;
}

QXResult QXPhotoService::OnApplicationStarted() {
    SiteList sites;
    const QXResult made = m_makeSites(sites);
    if (made != QXResult::Ok)
        return QXResult::Failed;
    {
        std::lock_guard guard(m_lock);
        // The sites must be in place before LoadAccounts, since AddAccount refuses an account
        // whose site cannot be found. If the factory fails, the current list is left alone.
        m_sites = std::move(sites);
    }
    return LoadAccounts();
}

QXResult QXPhotoService::GetSiteCount(std::int32_t& count) {
    std::lock_guard guard(m_lock);
    count = static_cast<std::int32_t>(m_sites.size());
    return QXResult::Ok;
}

QXResult QXPhotoService::GetSite(unsigned index, std::shared_ptr<IQXPhotoSite>& site) {
    std::lock_guard guard(m_lock);
    if (index >= m_sites.size())
        return QXResult::InvalidArgument;
    site = m_sites[index];
    return QXResult::Ok;
}

QXResult QXPhotoService::FindSite(const std::wstring& siteName, std::shared_ptr<IQXPhotoSite>& site) {
    SiteList sites;
    {
        std::lock_guard guard(m_lock);
        // Works on a copy so that the sites are asked for their names without the lock; the shared
        // pointers keep them alive meanwhile.
        sites = m_sites;
    }
    for (const auto& candidate : sites) {
        std::wstring name;
        if (candidate && candidate->GetUniqueName(name) == QXResult::Ok && name == siteName) {
            site = candidate;
            return QXResult::Ok;
        }
    }
    return QXResult::False;
}

QXResult QXPhotoService::GetAccountCount(std::int32_t& count) {
    std::lock_guard guard(m_lock);
    count = static_cast<std::int32_t>(m_accounts.size());
    return QXResult::Ok;
}

// Indexes follow the key order of the map, so adding or removing an account can shift them. A
// caller looping up to GetAccountCount must accept InvalidArgument.
QXResult QXPhotoService::GetAccount(unsigned index, std::shared_ptr<IQXPhotoAccount>& account) {
    std::lock_guard guard(m_lock);
    if (index >= m_accounts.size())
        return QXResult::InvalidArgument;
    account = std::next(m_accounts.begin(), index)->second;
    return QXResult::Ok;
}

QXResult QXPhotoService::FindAccount(const std::wstring& siteName, const std::wstring& accountName,
                                     std::shared_ptr<IQXPhotoAccount>& account) {
    std::lock_guard guard(m_lock);
    auto found = m_accounts.find(siteName + accountName);
    if (found == m_accounts.end())
        return QXResult::InvalidArgument;
    account = found->second;
    return QXResult::Ok;
}

QXResult QXPhotoService::AddAccount(std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::InvalidArgument;
    std::wstring key;
    // The key is formed before locking, as it calls into the account and its site.
    const QXResult result = AccountKey(*account, key);
    if (result != QXResult::Ok)
        return result;
    std::lock_guard guard(m_lock);
    // An account with the same key is replaced. The key is fixed here while RemoveAccount rebuilds
    // it from the current name, so a listed account must keep its name.
    m_accounts.insert_or_assign(key, std::move(account));
    return QXResult::Ok;
}

// The account must not be null. The profile is refreshed before the cache is cleared, and an
// account without a site is left untouched.
QXResult QXPhotoService::RefreshAndClear(const std::shared_ptr<IQXPhotoAccount>& account) {
    std::shared_ptr<IQXPhotoSite> site;
    if (account->GetPhotoSite(site) != QXResult::Ok || !site)
        return QXResult::False;
    (void)site->UpdateAccountProfile(account); // a stale profile does not keep the cache
    (void)account->RemoveCache();              // an account without a cache has nothing to clear
    return QXResult::Ok;
}

QXResult QXPhotoService::RemoveCache(const std::wstring& siteName, const std::wstring& accountName) {
    std::shared_ptr<IQXPhotoAccount> account;
    const QXResult found = FindAccount(siteName, accountName, account);
    return found == QXResult::Ok ? RefreshAndClear(account) : found;
}

QXResult QXPhotoService::RemoveAllCaches() {
    std::vector<std::shared_ptr<IQXPhotoAccount>> accounts;
    {
        std::lock_guard guard(m_lock);
        for (const auto& [key, account] : m_accounts)
            accounts.push_back(account);
    }
    // Stops at the first account without a site, leaving the caches of those after it.
    for (const auto& account : accounts)
        if (RefreshAndClear(account) != QXResult::Ok)
            return QXResult::False;
    return QXResult::Ok;
}

QXResult QXPhotoService::RemoveAccount(const std::wstring& siteName, const std::wstring& accountName,
                                       bool removeCache) {
    std::shared_ptr<IQXPhotoAccount> account;
    const QXResult found = FindAccount(siteName, accountName, account);
    if (found != QXResult::Ok)
        return found;
    // Must run while the accounts are still listed, because the others are found by walking this
    // service's own list.
    std::vector<std::shared_ptr<IQXPhotoAccount>> removed;
    (void)account->GetOthersAccounts(removed); // an account without others adds none
    // The account goes last, after the others accounts that depend on it as their owner.
    removed.push_back(account);
    for (const auto& each : removed) {
        // RemoveFiles stops the account's loaders before any folder goes.
        (void)each->RemoveFiles(removeCache); // the account leaves the list even when a folder stays
        std::wstring name;
        (void)each->GetUniqueName(name); // always Ok
        // Taken anew for each account, after the calls into it. The owner's siteName fits the
        // others' keys too, because they report their owner's site.
        std::lock_guard guard(m_lock);
        m_accounts.erase(siteName + name);
    }
    return QXResult::Ok;
}

QXResult QXPhotoService::LoadAccounts() {
    LQXPath folder;
    // No accounts folder means no accounts yet, which is not an error.
    if (!GetAccountsFolder(folder) || !folder.IsDirectory())
        return QXResult::Ok;
    std::vector<std::filesystem::path> own, others;
    CollectAccountFiles(folder.GetPath(), own, others);
    // Own accounts come first, so owners are already listed when the others accounts that refer to
    // them are read.
    own.insert(own.end(), others.begin(), others.end());
    for (const auto& file : own) {
        LQXPath path;
        std::wstring text;
        std::shared_ptr<IQXPhotoAccount> account;
        // The walk's paths came from the file system, so they convert back.
        if (!UTF8ToWideString(file.native(), text) || !path.Append(text))
            continue;
        // A file that fails to load is passed over and the rest still load; the result stays Ok.
        if (LoadAccountFile(path, account) == QXResult::Ok && account)
            (void)AddAccount(account); // an account of an unregistered site stays out
    }
    return QXResult::Ok;
}
