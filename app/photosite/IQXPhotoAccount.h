#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXResult.h"

#include <memory>
#include <string>
#include <vector>

class IQXPhotoSite;
class IQXPhotoAlbumLoader;

// One photo source the user has linked: an account of a web service, or a
// local folder. It is known by its site's unique name and its own unique
// name (both compared exactly, case included). Shared by pointer; every
// operation gives data through out-parameters.
class IQXPhotoAccount : public IQXObject {
public:
    virtual QXResult GetUniqueName(std::wstring& name) = 0;
    virtual QXResult SetUniqueName(const std::wstring& name) = 0;
    virtual QXResult GetDisplayName(std::wstring& name) = 0;
    virtual QXResult SetDisplayName(const std::wstring& name) = 0;
    virtual QXResult GetLinkURL(std::wstring& url) = 0;
    virtual QXResult SetLinkURL(const std::wstring& url) = 0;
    // Plain properties; NotFound (value unchanged) for an absent key.
    virtual QXResult GetData(const std::wstring& key, std::wstring& value) = 0;
    virtual QXResult SetData(const std::wstring& key, const std::wstring& value) = 0;
    // Properties kept enciphered at rest; as GetData and SetData.
    virtual QXResult GetCData(const std::wstring& key, std::wstring& value) = 0;
    virtual QXResult SetCData(const std::wstring& key, const std::wstring& value) = 0;
    // Ok when the account's site is registered, else False.
    virtual QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) = 0;
    virtual QXResult SetPhotoSiteUniqueName(const std::wstring& name) = 0;
    // Appends the site's folder name and the account's folder name as two
    // components; False when they cannot be formed.
    virtual QXResult AppendRelativeFolder(LQXPath& path) = 0;
    // The account's profile picture file.
    virtual QXResult GetThumbnailPath(LQXPath& path) = 0;
    // Fetches a pending profile picture and writes the account file.
    virtual QXResult Save() = 0;
    // Releases the album loaders and deletes the account's photo cache; Ok
    // when deleted, else False.
    virtual QXResult RemoveCache() = 0;
    // Optionally RemoveCache, then deletes the account's folder.
    virtual QXResult RemoveFiles(bool removeCache) = 0;
    // A new loader of the album `albumId` (empty: the album list); False
    // when none was made.
    virtual QXResult GetAlbumLoader(const std::wstring& albumId,
                                    std::shared_ptr<IQXPhotoAlbumLoader>& loader) = 0;
    virtual QXResult ReleaseAlbumLoaders() = 0;
    // Appends the accounts of other people that read their photos through
    // this account (none for most accounts).
    virtual QXResult GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) = 0;

    // Tokens: only accounts signed in through OAuth answer these; every
    // other account keeps the NotImplemented default. The secret belongs to
    // OAuth 1.0a accounts, the refresh token to OAuth 2.0 ones.
    virtual QXResult SetAccessToken(const std::wstring& token) { return QXResult::NotImplemented; }
    // NotFound when none is stored.
    virtual QXResult GetAccessToken(std::wstring& token) { return QXResult::NotImplemented; }
    virtual QXResult SetAccessTokenSecret(const std::wstring& secret) { return QXResult::NotImplemented; }
    virtual QXResult SetRefreshToken(const std::wstring& token) { return QXResult::NotImplemented; }
    virtual QXResult GetAccessTokenSecret(std::wstring& secret) { return QXResult::NotImplemented; }
    virtual QXResult GetRefreshToken(std::wstring& token) { return QXResult::NotImplemented; }
    // Obtains a new access token with the refresh token; `signInRequired`
    // tells that the user must sign in again.
    virtual QXResult RefreshAccessToken(bool& signInRequired) { return QXResult::NotImplemented; }
};
