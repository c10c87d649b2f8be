#pragma once

#include "app/accounts/QXUtf16Order.h"
#include "app/photosite/IQXPhotoAccount.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class QXPhotoAlbumLoader;

using QXAccountProperties = std::map<std::wstring, std::wstring, QXUtf16Less>;

// What an account file holds, copied out of an account under its lock.
struct QXAccountFields {
    std::wstring uniqueName;
    std::wstring displayName;
    std::wstring linkURL;
    std::wstring siteName;
    QXAccountProperties data;
    QXAccountProperties cdata;
    // Secure properties as they were stored, kept because this run could
    // not decipher them; written back unchanged.
    QXAccountProperties sealed;
};

// A linked account: identity, plain and secure properties, the album loaders
// it has handed out and a profile picture still to fetch. Accounts of the
// folder sites are plain QXPhotoAccount objects. The UI thread and loader
// threads use one account at once: its fields take a lock, Save is one at a
// time, and the file is replaced in one step.
class QXPhotoAccount : public IQXPhotoAccount, public std::enable_shared_from_this<QXPhotoAccount> {
public:
    QXPhotoAccount() = default;
    QXPhotoAccount(const QXPhotoAccount&) = delete;
    QXPhotoAccount& operator=(const QXPhotoAccount&) = delete;

    QXResult GetUniqueName(std::wstring& name) override;
    QXResult SetUniqueName(const std::wstring& name) override;
    QXResult GetDisplayName(std::wstring& name) override;
    QXResult SetDisplayName(const std::wstring& name) override;
    QXResult GetLinkURL(std::wstring& url) override;
    QXResult SetLinkURL(const std::wstring& url) override;
    QXResult GetData(const std::wstring& key, std::wstring& value) override;
    QXResult SetData(const std::wstring& key, const std::wstring& value) override;
    QXResult GetCData(const std::wstring& key, std::wstring& value) override;
    QXResult SetCData(const std::wstring& key, const std::wstring& value) override;
    QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) override;
    QXResult SetPhotoSiteUniqueName(const std::wstring& name) override;
    QXResult AppendRelativeFolder(LQXPath& path) override;
    QXResult GetThumbnailPath(LQXPath& path) override;
    QXResult Save() override;
    QXResult RemoveCache() override;
    QXResult RemoveFiles(bool removeCache) override;
    QXResult GetAlbumLoader(const std::wstring& albumId,
                            std::shared_ptr<IQXPhotoAlbumLoader>& loader) override;
    QXResult ReleaseAlbumLoaders() override;
    QXResult GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) override;

    // The profile picture the next Save fetches: an http or https URL, or a
    // file URL the program made of one of its own pictures.
    void SetThumbnailURL(const std::wstring& url);
    std::wstring GetThumbnailURL() const;

    // The account's folder under the user's settings ("accounts" / site /
    // account), made when missing. False when its names cannot be formed or
    // it cannot be made.
    QXResult GetAccountFolder(LQXPath& folder);

    // Keeps a secure property in its stored (enciphered) form when this run
    // cannot decipher it: every later save writes it back unchanged, so a
    // token is never lost while the user's secret is out of reach. Setting
    // the property replaces it; reading it tries to decipher it again.
    void KeepSealed(const std::wstring& key, const std::wstring& stored);

protected:
    // The name of the account file in the account folder.
    virtual const wchar_t* GetFileName() const { return L"account.xml"; }
    // Writes the account file; Ok when written.
    virtual QXResult WriteFile(const LQXPath& file);

    QXAccountFields CopyFields() const;

    // Guards the fields; never held while calling out of the account.
    mutable std::mutex m_lock;

private:
    // Fetches a pending profile picture into the account folder.
    void FetchThumbnail(const LQXPath& folder);

    std::wstring m_uniqueName;
    std::wstring m_displayName;
    std::wstring m_linkURL;
    std::wstring m_siteName;
    QXAccountProperties m_data;
    QXAccountProperties m_cdata;
    QXAccountProperties m_sealed;
    std::map<std::wstring, std::shared_ptr<QXPhotoAlbumLoader>> m_albumLoaders;
    std::wstring m_thumbnailURL;
    // Set by RemoveFiles: a save still on its way (a profile refresh or a
    // token renewal on another thread) writes no file for a removed account.
    bool m_removed = false;
    // One Save at a time.
    std::mutex m_saveLock;
};
