#pragma once

#include "app/photosite/IQXOAuthSites.h"

// The OAuth 1.0a descriptors. All three use the plain redirect page as
// their callback; the request token is appended to the authorise address
// percent-encoded.
class QXOAuth10SiteBase : public IQXOAuth10Site {
public:
    QXResult GetUniqueName(std::wstring& name) override;
    QXResult GetSiteName(std::wstring& name) override;
    QXResult GetConsumerKey(std::wstring& key) override;
    QXResult GetConsumerSecret(std::wstring& secret) override;
    QXResult GetCallbackURL(std::wstring& url) override;

protected:
    explicit QXOAuth10SiteBase(const wchar_t* name) : m_name(name) {}

private:
    const wchar_t* m_name;
};

class QXOAuth10Site500px : public QXOAuth10SiteBase {
public:
    QXOAuth10Site500px() : QXOAuth10SiteBase(L"500px") {}
    QXResult GetRequestTokenURL(std::wstring& url, bool& usePost) override;
    QXResult GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) override;
    QXResult GetAccessTokenURL(std::wstring& url, bool& usePost) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url, bool& exactMatch) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;
};

class QXOAuth10SiteTumblr : public QXOAuth10SiteBase {
public:
    QXOAuth10SiteTumblr() : QXOAuth10SiteBase(L"Tumblr") {}
    QXResult GetRequestTokenURL(std::wstring& url, bool& usePost) override;
    QXResult GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) override;
    QXResult GetAccessTokenURL(std::wstring& url, bool& usePost) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url, bool& exactMatch) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;
};

class QXOAuth10SiteFlickr : public QXOAuth10SiteBase {
public:
    QXOAuth10SiteFlickr() : QXOAuth10SiteBase(L"Flickr") {}
    QXResult GetRequestTokenURL(std::wstring& url, bool& usePost) override;
    QXResult GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) override;
    QXResult GetAccessTokenURL(std::wstring& url, bool& usePost) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url, bool& exactMatch) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;
};

// The maker's plain redirect page: "http://" + redirect host + "/OAuth". The
// sign-in handlers stop the browser before it goes there, so what it carries
// never travels.
std::wstring GetPlainRedirectURL();
