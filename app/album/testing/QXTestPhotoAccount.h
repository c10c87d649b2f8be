/*
 * Keeps an account's names, key/value data, site and album loaders in memory, so photo objects can
 * be exercised without storage or a network. Tests fill it through the constructor and the
 * setters, and the code under test reads it back through the account interface. One mutex guards
 * all of that state, so calls may come from several threads. Operations with nothing to keep just
 * return a fixed result.
 */
#pragma once

#include "app/photosite/IQXPhotoAccount.h"

#include <map>
#include <mutex>

// A stand-in account for photo object tests: a unique name, a site name and
// plain data ("RootFolder" for folder accounts) and, when given, a site. Its relative folder is the
// site name and its own name as two components.
class QXTestPhotoAccount : public IQXPhotoAccount {
public:
    QXTestPhotoAccount(std::wstring site, std::wstring name)
        : m_site(std::move(site)), m_name(std::move(name)) {}

    QXResult GetUniqueName(std::wstring& name) override { return Copy(m_name, name); }
    QXResult SetUniqueName(const std::wstring& name) override { return Copy(name, m_name); }
    QXResult GetDisplayName(std::wstring& name) override { return Copy(m_name, name); }
    // Accepted but dropped: GetDisplayName goes on answering with the unique name.
    QXResult SetDisplayName(const std::wstring&) override { return QXResult::Ok; }
    QXResult GetLinkURL(std::wstring& url) override { return Copy(std::wstring(), url); }
    QXResult SetLinkURL(const std::wstring&) override { return QXResult::Ok; }
    QXResult GetData(const std::wstring& key, std::wstring& value) override {
        std::lock_guard lock(m_lock);
        auto found = m_data.find(key);
        // A missing key leaves the caller's value untouched, so only the result tells it from a
        // stored empty text.
        if (found == m_data.end())
            return QXResult::NotFound;
        value = found->second;
        return QXResult::Ok;
    }
    QXResult SetData(const std::wstring& key, const std::wstring& value) override {
        std::lock_guard lock(m_lock);
        m_data[key] = value;
        return QXResult::Ok;
    }
    // Shares one map with GetData, so a key set through either pair is seen by both. The lock is
    // left to GetData, as taking it here too would lock the mutex twice.
    QXResult GetCData(const std::wstring& key, std::wstring& value) override { return GetData(key, value); }
    QXResult SetCData(const std::wstring& key, const std::wstring& value) override {
        return SetData(key, value);
    }
    QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) override {
        std::lock_guard lock(m_lock);
        if (!m_photoSite)
            return QXResult::False;
        site = m_photoSite;
        return QXResult::Ok;
    }
    // The site GetPhotoSite gives; none by default.
    void SetPhotoSite(std::shared_ptr<IQXPhotoSite> site) {
        std::lock_guard lock(m_lock);
        m_photoSite = std::move(site);
    }
    // Also changes the first component AppendRelativeFolder adds from then on; the object
    // GetPhotoSite gives stays the same.
    QXResult SetPhotoSiteUniqueName(const std::wstring& name) override { return Copy(name, m_site); }
    QXResult AppendRelativeFolder(LQXPath& path) override {
        std::lock_guard lock(m_lock);
        // The name is appended only once the site was: site "a" and name "b" add "a", then "b".
        return path.Append(m_site) && path.Append(m_name) ? QXResult::Ok : QXResult::False;
    }
    QXResult GetThumbnailPath(LQXPath&) override { return QXResult::False; }
    QXResult Save() override { return QXResult::Ok; }
    QXResult RemoveCache() override { return QXResult::False; }
    QXResult RemoveFiles(bool) override { return QXResult::False; }
    QXResult GetAlbumLoader(const std::wstring& albumId,
                            std::shared_ptr<IQXPhotoAlbumLoader>& loader) override {
        std::lock_guard lock(m_lock);
        auto found = m_loaders.find(albumId);
        if (found == m_loaders.end())
            return QXResult::False;
        loader = found->second;
        return QXResult::Ok;
    }
    // The loader GetAlbumLoader gives for the album id; none by default.
    void SetAlbumLoader(const std::wstring& albumId, std::shared_ptr<IQXPhotoAlbumLoader> loader) {
        std::lock_guard lock(m_lock);
        // A second loader for the same id replaces the first. A null one still counts as found, so
        // GetAlbumLoader then answers Ok with a null loader.
        m_loaders[albumId] = std::move(loader);
    }
    // Keeps m_loaders as it is, so GetAlbumLoader still finds them afterwards.
    QXResult ReleaseAlbumLoaders() override { return QXResult::Ok; }
    QXResult GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>&) override {
        return QXResult::Ok;
    }

private:
    // Serves getters and setters alike, since either side may be the member. The mutex is not
    // recursive, so never call this with m_lock held.
    QXResult Copy(const std::wstring& from, std::wstring& to) {
        std::lock_guard lock(m_lock);
        to = from;
        return QXResult::Ok;
    }

    std::mutex m_lock;
    std::wstring m_site;
    std::wstring m_name;
    std::map<std::wstring, std::wstring> m_data;
    std::shared_ptr<IQXPhotoSite> m_photoSite;
    std::map<std::wstring, std::shared_ptr<IQXPhotoAlbumLoader>> m_loaders;
};
