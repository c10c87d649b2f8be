#pragma once

#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/LQXPath.h"

#include <memory>
#include <string>

// Token handlers turn a finished sign-in into a linked account: the account
// of the site's class gets the tokens, its profile is read from the
// service, and it is added to the photo service and saved. Whatever the
// outcome, "ReturnRootView" is queued for the UI thread.

// The profile readers: each fills the account's unique name, display name,
// link and profile picture from the service's answer, setting each field as
// it is read. Ok; False for a failed request or an answer without the
// members it must have.
QXResult FetchProfile500px(const std::shared_ptr<IQXPhotoAccount>& account);
QXResult FetchProfileDropbox(const std::shared_ptr<IQXPhotoAccount>& account);
QXResult FetchProfileFacebook(const std::shared_ptr<IQXPhotoAccount>& account);
QXResult FetchProfileFlickr(const std::shared_ptr<IQXPhotoAccount>& account);
QXResult FetchProfileMixi(const std::shared_ptr<IQXPhotoAccount>& account);
QXResult FetchProfileOneDrive(const std::shared_ptr<IQXPhotoAccount>& account);
QXResult FetchProfilePicasa(const std::shared_ptr<IQXPhotoAccount>& account);

// The OAuth 1.0a handlers: the access token and its secret are stored.
class QXGetOAuth10TokenHandlerBase : public IQXGetOAuth10TokeHandler {
public:
    explicit QXGetOAuth10TokenHandlerBase(std::wstring siteName) : m_siteName(std::move(siteName)) {}
    QXResult OnToken(const std::wstring& accessToken, const std::wstring& accessTokenSecret,
                     bool ok) override;
    virtual QXResult FetchProfile(const std::shared_ptr<IQXPhotoAccount>& account) = 0;

private:
    const std::wstring m_siteName;
};

class QXGetOAuthTokenHandler500px final : public QXGetOAuth10TokenHandlerBase {
public:
    QXGetOAuthTokenHandler500px() : QXGetOAuth10TokenHandlerBase(L"500px") {}
    QXResult FetchProfile(const std::shared_ptr<IQXPhotoAccount>& account) override {
        return FetchProfile500px(account);
    }
};

class QXGetOAuthTokenHandlerFlickr final : public QXGetOAuth10TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerFlickr() : QXGetOAuth10TokenHandlerBase(L"Flickr") {}
    QXResult FetchProfile(const std::shared_ptr<IQXPhotoAccount>& account) override {
        return FetchProfileFlickr(account);
    }
};

// Tumblr: the blog's avatar is downloaded to a temporary file, which the
// handler keeps (and deletes when it goes) until the account's save has
// copied it.
class QXGetOAuthTokenHandlerTumblr final : public QXGetOAuth10TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerTumblr() : QXGetOAuth10TokenHandlerBase(L"Tumblr") {}
    ~QXGetOAuthTokenHandlerTumblr() override;
    QXResult FetchProfile(const std::shared_ptr<IQXPhotoAccount>& account) override;

private:
    LQXPath m_avatar;
};

// The OAuth 2.0 handlers: the access token, and the refresh token where the
// site keeps one.
class QXGetOAuth20TokenHandlerBase : public IQXGetOAuth20TokeHandler {
public:
    enum class Refresh { NotKept, Kept, Required };
    using Fetch = QXResult (*)(const std::shared_ptr<IQXPhotoAccount>& account);
    QXGetOAuth20TokenHandlerBase(std::wstring siteName, Refresh refresh, Fetch fetch)
        : m_siteName(std::move(siteName)), m_refresh(refresh), m_fetch(fetch) {}
    QXResult OnToken(const std::wstring& accessToken, const std::wstring& refreshToken, bool ok) override;

private:
    const std::wstring m_siteName;
    const Refresh m_refresh;
    const Fetch m_fetch;
};

class QXGetOAuthTokenHandlerDropbox final : public QXGetOAuth20TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerDropbox()
        : QXGetOAuth20TokenHandlerBase(L"Dropbox", Refresh::NotKept, FetchProfileDropbox) {}
};
class QXGetOAuthTokenHandlerFacebook final : public QXGetOAuth20TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerFacebook()
        : QXGetOAuth20TokenHandlerBase(L"Facebook", Refresh::NotKept, FetchProfileFacebook) {}
};
class QXGetOAuthTokenHandlerMixi final : public QXGetOAuth20TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerMixi()
        : QXGetOAuth20TokenHandlerBase(L"Mixi", Refresh::Required, FetchProfileMixi) {}
};
class QXGetOAuthTokenHandlerOneDrive final : public QXGetOAuth20TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerOneDrive()
        : QXGetOAuth20TokenHandlerBase(L"OneDrive", Refresh::Kept, FetchProfileOneDrive) {}
};
class QXGetOAuthTokenHandlerPicasa final : public QXGetOAuth20TokenHandlerBase {
public:
    QXGetOAuthTokenHandlerPicasa()
        : QXGetOAuth20TokenHandlerBase(L"Picasa", Refresh::Required, FetchProfilePicasa) {}
};
