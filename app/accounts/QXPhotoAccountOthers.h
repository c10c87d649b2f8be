#pragma once

#include "app/accounts/QXPhotoAccountOAuth.h"

// Another person's public photos, seen through one of the user's OAuth 2.0
// accounts (the owner): its identity is the person's, its folder lies under
// the owner's site, and token operations are the owner's. It has no
// properties of its own.
class QXPhotoAccountOAuth20Others : public QXPhotoAccountOAuth20 {
public:
    // The owner's site name is taken once, here.
    QXPhotoAccountOAuth20Others(const std::wstring& userId, const std::wstring& displayName,
                                const std::wstring& linkURL, std::shared_ptr<IQXPhotoAccount> owner);

    QXResult GetData(const std::wstring& key, std::wstring& value) override;
    QXResult SetData(const std::wstring& key, const std::wstring& value) override;
    QXResult GetCData(const std::wstring& key, std::wstring& value) override;
    QXResult SetCData(const std::wstring& key, const std::wstring& value) override;
    QXResult GetPhotoSite(std::shared_ptr<IQXPhotoSite>& site) override;
    QXResult AppendRelativeFolder(LQXPath& path) override;
    QXResult GetOthersAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) override;

    QXResult SetAccessToken(const std::wstring& token) override;
    QXResult GetAccessToken(std::wstring& token) override;
    QXResult SetRefreshToken(const std::wstring& token) override;
    QXResult GetRefreshToken(std::wstring& token) override;
    QXResult RefreshAccessToken(bool& signInRequired) override;

    QXResult GetOwnerAccount(std::shared_ptr<IQXPhotoAccount>& owner);
    const std::wstring& GetOwnerSiteUniqueName() const { return m_ownerSite; }

protected:
    const wchar_t* GetFileName() const override { return L"account_others.xml"; }
    QXResult WriteFile(const LQXPath& file) override;

private:
    const std::shared_ptr<IQXPhotoAccount> m_owner;
    std::wstring m_ownerSite;
};
