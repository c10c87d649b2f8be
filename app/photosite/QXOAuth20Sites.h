#pragma once

#include "app/photosite/IQXOAuthSites.h"

// The OAuth 2.0 descriptors. Each authorise page carries the sign-in's
// random state, which the redirect must bring back.
class QXOAuth20SiteBase : public IQXOAuth20Site {
public:
    QXResult GetUniqueName(std::wstring& name) override;
    QXResult GetSiteName(std::wstring& name) override;
    QXResult GetClientId(std::wstring& id) override;
    QXResult GetClientSecret(std::wstring& secret) override;

protected:
    explicit QXOAuth20SiteBase(const wchar_t* name) : m_name(name) {}
    // The authorization-code form: the redirect URI followed by "/?code=" and
    // the code (cut at '&'), or by "/?error".
    void ParseCodeRedirect(const std::wstring& redirectURI, const std::wstring& url,
                           QXOAuth20Redirect& redirect);
    // Client id and secret percent-encoded for a form body or query, or
    // NotAvailable when one is not set.
    QXResult GetCredentials(std::wstring& id, std::wstring& secret);

private:
    const wchar_t* m_name;
};

class QXOAuth20SiteDropbox : public QXOAuth20SiteBase {
public:
    QXOAuth20SiteDropbox() : QXOAuth20SiteBase(L"Dropbox") {}
    QXResult GetRedirectURI(std::wstring& uri) override;
    QXResult GetRedirectCheckTiming(std::int32_t& timing) override;
    QXResult GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) override;
    QXResult ParseRedirect(const std::wstring& url, const std::wstring& title,
                           QXOAuth20Redirect& redirect) override;
    QXResult WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn, std::wstring& url,
                               std::string& body) override;
    QXResult WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                 std::string& body) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;
};

// Implicit grant: the token arrives in the redirect's fragment.
class QXOAuth20SiteFacebook : public QXOAuth20SiteBase {
public:
    QXOAuth20SiteFacebook() : QXOAuth20SiteBase(L"Facebook") {}
    QXResult GetRedirectURI(std::wstring& uri) override;
    QXResult GetRedirectCheckTiming(std::int32_t& timing) override;
    QXResult GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) override;
    QXResult ParseRedirect(const std::wstring& url, const std::wstring& title,
                           QXOAuth20Redirect& redirect) override;
    QXResult WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn, std::wstring& url,
                               std::string& body) override;
    QXResult WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                 std::string& body) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;

    // Exchanges `token` for a long-lived one. Ok (out replaced); False for
    // an answer without a token; Failed without an HTTP client;
    // TokenExchangeRefused for HTTP 400; NotAvailable for other failures.
    // The answer may be JSON ({"access_token": ...}) or "access_token=..." text.
    QXResult ExchangeForLongLivedToken(const std::wstring& token, std::wstring& longLived);
};

class QXOAuth20SiteMixi : public QXOAuth20SiteBase {
public:
    QXOAuth20SiteMixi() : QXOAuth20SiteBase(L"Mixi") {}
    QXResult GetRedirectURI(std::wstring& uri) override;
    QXResult GetRedirectCheckTiming(std::int32_t& timing) override;
    // Fetches a server state into the sign-in first; without one there is
    // no authorise page (that request's result).
    QXResult GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) override;
    QXResult ParseRedirect(const std::wstring& url, const std::wstring& title,
                           QXOAuth20Redirect& redirect) override;
    QXResult WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn, std::wstring& url,
                               std::string& body) override;
    QXResult WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                 std::string& body) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;

    // Ok with the server state; False when the request or its answer fails;
    // Failed without an HTTP client.
    QXResult RequestServerState(const std::wstring& clientId, std::wstring& serverState);
};

class QXOAuth20SiteOneDrive : public QXOAuth20SiteBase {
public:
    QXOAuth20SiteOneDrive() : QXOAuth20SiteBase(L"OneDrive") {}
    QXResult GetRedirectURI(std::wstring& uri) override;
    QXResult GetRedirectCheckTiming(std::int32_t& timing) override;
    QXResult GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) override;
    QXResult ParseRedirect(const std::wstring& url, const std::wstring& title,
                           QXOAuth20Redirect& redirect) override;
    QXResult WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn, std::wstring& url,
                               std::string& body) override;
    QXResult WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                 std::string& body) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;
};

// The code arrives in the page title ("Success state=...&code=...").
class QXOAuth20SitePicasa : public QXOAuth20SiteBase {
public:
    QXOAuth20SitePicasa() : QXOAuth20SiteBase(L"Picasa") {}
    QXResult GetRedirectURI(std::wstring& uri) override;
    QXResult GetRedirectCheckTiming(std::int32_t& timing) override;
    QXResult GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) override;
    QXResult ParseRedirect(const std::wstring& url, const std::wstring& title,
                           QXOAuth20Redirect& redirect) override;
    QXResult WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn, std::wstring& url,
                               std::string& body) override;
    QXResult WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                 std::string& body) override;
    QXResult GetLogoutURL(std::wstring& url) override;
    QXResult GetLogoutCompleteURL(std::wstring& url) override;
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override;
};

// The Google API key (setting "glimmerBox.oauth.Google.apiKey").
QXResult GetGoogleAPIKey(std::wstring& key);
