/*
 * Holds one photo account in memory and moves it to and from its folder on disk. Setters and
 * getters work on fields guarded by m_lock, while file, network and loader work runs on copies
 * after that lock is released. Save takes a snapshot of the fields and writes it, fetching a
 * pending account picture on the way. Properties that could not be deciphered stay beside the
 * readable ones in their stored form, so a save can pass them on. RemoveFiles marks the account as
 * removed, and Save checks that mark before and after writing.
 */
#include "app/accounts/QXPhotoAccount.h"

#include "app/accounts/QXAccountFile.h"
#include "app/accounts/QXAccountFolders.h"
#include "app/album/QXPhotoAddressPolicy.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/photosite/IQXPhotoService.h"
#include "framework/core/IQXHttpClientFactoryService.h"

namespace {

// Copies a field in or out under the account's lock.
QXResult Copy(std::mutex& lock, const std::wstring& from, std::wstring& to) {
    // One of the two strings is the guarded member. The mutex is not recursive, so a caller must
    // not hold it already.
    std::lock_guard guard(lock);
    to = from;
    return QXResult::Ok;
}

QXResult Find(std::mutex& lock, const QXAccountProperties& map, const std::wstring& key,
              std::wstring& value) {
    std::lock_guard guard(lock);
    auto found = map.find(key);
    // A missing key leaves the caller's string untouched, so a default put there beforehand
    // survives.
    if (found == map.end())
        return QXResult::NotFound;
    value = found->second;
    return QXResult::Ok;
}

QXResult Store(std::mutex& lock, QXAccountProperties& map, const std::wstring& key,
               const std::wstring& value) {
    std::lock_guard guard(lock);
    map.insert_or_assign(key, value);
    return QXResult::Ok;
}

} // namespace

QXResult QXPhotoAccount::GetUniqueName(std::wstring& name) {
    return Copy(m_lock, m_uniqueName, name);
}
QXResult QXPhotoAccount::SetUniqueName(const std::wstring& name) {
    return Copy(m_lock, name, m_uniqueName);
}
QXResult QXPhotoAccount::GetDisplayName(std::wstring& name) {
    return Copy(m_lock, m_displayName, name);
}
QXResult QXPhotoAccount::SetDisplayName(const std::wstring& name) {
    return Copy(m_lock, name, m_displayName);
}
QXResult QXPhotoAccount::GetLinkURL(std::wstring& url) {
    return Copy(m_lock, m_linkURL, url);
}
QXResult QXPhotoAccount::SetLinkURL(const std::wstring& url) {
    return Copy(m_lock, url, m_linkURL);
}
QXResult QXPhotoAccount::SetPhotoSiteUniqueName(const std::wstring& name) {
    return Copy(m_lock, name, m_siteName);
}

QXResult QXPhotoAccount::GetData(const std::wstring& key, std::wstring& value) {
    return Find(m_lock, m_data, key, value);
}
QXResult QXPhotoAccount::SetData(const std::wstring& key, const std::wstring& value) {
    return Store(m_lock, m_data, key, value);
}
// Readable values come first, then the sealed ones. Deciphering happens between two short locks,
// not under one. If it fails, the sealed entry stays and the caller gets NotFound, so the same
// call can succeed later in the run, once the secret can be read.
QXResult QXPhotoAccount::GetCData(const std::wstring& key, std::wstring& value) {
    const QXResult found = Find(m_lock, m_cdata, key, value);
    if (found != QXResult::NotFound)
        return found;
    std::wstring stored, plain;
    if (Find(m_lock, m_sealed, key, stored) != QXResult::Ok || !OpenSealedProperty(stored, plain))
        return found;
    std::lock_guard guard(m_lock);
    // A value set meanwhile wins over the one just deciphered.
    auto [entry, added] = m_cdata.try_emplace(key, plain);
    // The key now lives in one map only, so the next snapshot does not carry both a readable and a
    // sealed value for it.
    m_sealed.erase(key);
    value = entry->second;
    return QXResult::Ok;
}
QXResult QXPhotoAccount::SetCData(const std::wstring& key, const std::wstring& value) {
    std::lock_guard guard(m_lock);
    // Only this key's kept value is dropped. With AccessToken and RefreshToken both sealed,
    // setting a new AccessToken leaves the old RefreshToken in place for the next save.
    m_sealed.erase(key);
    m_cdata.insert_or_assign(key, value);
    return QXResult::Ok;
}

// Keeps a property as it was stored, for GetCData to open later and for CopyFields to hand to the
// file writer. A readable value already present wins, so an older stored one cannot shadow it.
void QXPhotoAccount::KeepSealed(const std::wstring& key, const std::wstring& stored) {
    std::lock_guard guard(m_lock);
    if (!m_cdata.contains(key))
        m_sealed.insert_or_assign(key, stored);
}

void QXPhotoAccount::SetThumbnailURL(const std::wstring& url) {
    std::lock_guard guard(m_lock);
    m_thumbnailURL = url;
}

std::wstring QXPhotoAccount::GetThumbnailURL() const {
    std::lock_guard guard(m_lock);
    return m_thumbnailURL;
}

QXResult QXPhotoAccount::GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) {
    std::wstring name;
    (void)Copy(m_lock, m_siteName, name); // always Ok
    std::shared_ptr<IQXPhotoService> service;
    if (GetPhotoService(service) != QXResult::Ok || !service)
        return QXResult::False;
    return service->FindSite(name, site) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAccount::AppendRelativeFolder(LQXPath& path) {
    std::wstring site, name;
    {
        // Both names are read under one lock, so the folder cannot combine an old site with a new
        // account name.
        std::lock_guard guard(m_lock);
        site = m_siteName;
        name = m_uniqueName;
    }
    return AppendAccountFolders(path, site, name) ? QXResult::Ok : QXResult::False;
}

// Asking for the folder also creates it, so callers that must not bring back a deleted account
// have to check m_removed first.
QXResult QXPhotoAccount::GetAccountFolder(LQXPath& folder) {
    LQXPath relative;
    const QXResult result = AppendRelativeFolder(relative);
    if (result != QXResult::Ok)
        return result;
    std::wstring text;
    if (!relative.GetString(text) || !GetAccountsFolder(folder) || !folder.Append(text))
        return QXResult::False;
    if (!folder.IsDirectory())
        (void)folder.CreateDirectories(); // whether it is a folder now is what counts
    return folder.IsDirectory() ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAccount::GetThumbnailPath(LQXPath& path) {
    LQXPath folder;
    const QXResult result = GetAccountFolder(folder);
    if (result != QXResult::Ok)
        return result;
    path = folder;
    return path.Append(L"account_thumbnail") ? QXResult::Ok : QXResult::False;
}

void QXPhotoAccount::FetchThumbnail(const LQXPath& folder) {
    const std::wstring url = GetThumbnailURL();
    if (url.empty())
        return;
    std::shared_ptr<IQXHttpClientFactoryService> factory;
    std::shared_ptr<IQXHttpClient> client;
    // The address restriction must be accepted before any request is made. On any failure here the
    // URL stays pending.
    if (GetHttpClientFactoryService(factory) != QXResult::Ok || !factory ||
        factory->CreateHttpClient(client) != QXResult::Ok || !client ||
        client->SetPublicAddressesOnly(KeepsToPublicAddresses(QXAnsweredDownload::AccountPicture, *this)) !=
            QXResult::Ok)
        return;
    LQXPath target = folder;
    if (!target.Append(L"account_thumbnail") || !FetchAccountThumbnail(*client, url, target))
        return; // tried again at the next Save
    std::lock_guard guard(m_lock);
    // The URL may have changed during the download. If A was being fetched and B was set
    // meanwhile, B stays pending for the next Save.
    if (m_thumbnailURL == url)
        m_thumbnailURL.clear();
}

// One lock covers all the fields, so the file gets a consistent state and the slow writing happens
// without blocking getters and setters.
QXAccountFields QXPhotoAccount::CopyFields() const {
    std::lock_guard guard(m_lock);
    return QXAccountFields{m_uniqueName, m_displayName, m_linkURL, m_siteName, m_data, m_cdata, m_sealed};
}

QXResult QXPhotoAccount::WriteFile(const LQXPath& file) {
    return WriteAccountFile(CopyFields(), file);
}

// m_saveLock is held throughout, so two saves cannot interleave their writes. m_lock is only taken
// briefly inside it, and RemoveFiles does not wait for a running save.
QXResult QXPhotoAccount::Save() {
    std::lock_guard save(m_saveLock);
    const auto removed = [this] {
        std::lock_guard guard(m_lock);
        return m_removed;
    };
    // This must come before GetAccountFolder, which would create the removed account's folder
    // again.
    if (removed())
        return QXResult::False;
    LQXPath folder;
    const QXResult result = GetAccountFolder(folder);
    if (result != QXResult::Ok)
        return result;
    FetchThumbnail(folder);
    LQXPath file = folder;
    if (!file.Append(GetFileName()))
        return QXResult::False;
    const QXResult written = WriteFile(file);
    if (removed()) {
        // Removed while this save ran: what it wrote goes as well.
        LQXPath accounts;
        if (GetAccountsFolder(accounts))
            (void)RemoveAccountFolderInside(folder, accounts); // already gone when the removal came later
        return QXResult::False;
    }
    return written;
}

QXResult QXPhotoAccount::ReleaseAlbumLoaders() {
    std::map<std::wstring, std::shared_ptr<QXPhotoAlbumLoader>> loaders;
    {
        std::lock_guard guard(m_lock);
        // The map is emptied under the lock and the loaders are stopped after it, so a loader that
        // calls back into the account while stopping does not deadlock.
        loaders.swap(m_albumLoaders);
    }
    for (auto& [id, loader] : loaders)
        if (loader)
            loader->Stop();
    return QXResult::Ok;
}

QXResult QXPhotoAccount::RemoveCache() {
    (void)ReleaseAlbumLoaders(); // always Ok
    LQXPath relative;
    // The path itself is not used; this only checks that the site and account name yield a folder.
    if (AppendRelativeFolder(relative) != QXResult::Ok)
        return QXResult::False;
    return RemovePhotoCacheFolder(*this) ? QXResult::Ok : QXResult::False;
}

QXResult QXPhotoAccount::RemoveFiles(bool removeCache) {
    {
        std::lock_guard guard(m_lock);
        // The mark is set before anything is deleted, so a save that is already past its first
        // check sees it at the second and removes what it wrote.
        m_removed = true;
    }
    if (removeCache)
        (void)RemoveCache(); // the account folder goes whether or not there was a cache
    LQXPath folder;
    const QXResult result = GetAccountFolder(folder);
    if (result != QXResult::Ok)
        return result;
    LQXPath accounts;
    if (!GetAccountsFolder(accounts))
        return QXResult::NotAvailable;
    return RemoveAccountFolderInside(folder, accounts) ? QXResult::Ok : QXResult::NotAvailable;
}

// Each call makes a new loader, which replaces the album's entry and receives the one before it,
// or null the first time. The loader gets a weak pointer because the account owns the map, and a
// strong one would keep both alive. The constructor runs under m_lock, so it must not call account
// methods that take it.
QXResult QXPhotoAccount::GetAlbumLoader(const std::wstring& albumId,
                                        std::shared_ptr<IQXPhotoAlbumLoader>& loader) {
    std::lock_guard guard(m_lock);
    std::shared_ptr<QXPhotoAlbumLoader> previous;
    if (auto found = m_albumLoaders.find(albumId); found != m_albumLoaders.end())
        previous = found->second;
    auto made = std::make_shared<QXPhotoAlbumLoader>(weak_from_this(), albumId, previous);
    m_albumLoaders[albumId] = made;
    loader = made;
    return QXResult::Ok;
}

// Leaves the caller's list as it is and reports success.
QXResult QXPhotoAccount::GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>&) {
    return QXResult::Ok;
}
