#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <cstdint>
#include <string>
#include <vector>

// What is particular to one web service's OAuth sign-in: the application's
// credentials there, the endpoints, how the browser's arrival at the
// callback or redirect is recognised, the token requests and the sign-out
// pages. The OAuth services and the sign-in handlers are generic and learn
// every detail from these descriptors. Credentials and hosts are settings
// (see resources/settings/Glimmerbox/Prefs.xml), read on every call.

// A descriptor of an OAuth 1.0a service. Stateless; used on the request-token
// worker and the UI thread.
class IQXOAuth10Site : public IQXObject {
public:
    virtual QXResult GetUniqueName(std::wstring& name) = 0;
    virtual QXResult GetSiteName(std::wstring& name) = 0;
    virtual QXResult GetConsumerKey(std::wstring& key) = 0;
    virtual QXResult GetConsumerSecret(std::wstring& secret) = 0;
    // The oauth_callback address.
    virtual QXResult GetCallbackURL(std::wstring& url) = 0;
    // With usePost the parameters travel as the body, else as the query.
    virtual QXResult GetRequestTokenURL(std::wstring& url, bool& usePost) = 0;
    virtual QXResult GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) = 0;
    virtual QXResult GetAccessTokenURL(std::wstring& url, bool& usePost) = 0;
    // NotImplemented when the site has no sign-out page.
    virtual QXResult GetLogoutURL(std::wstring& url) = 0;
    // The page that shows that sign-out has finished: the browser's address
    // must equal it (exactMatch) or begin with it.
    virtual QXResult GetLogoutCompleteURL(std::wstring& url, bool& exactMatch) = 0;
    // The hosts (with a port where one is set) that signed requests may go
    // to, always over HTTPS.
    virtual QXResult GetAPIHosts(std::vector<std::wstring>& hosts) = 0;
};

// What one OAuth 2.0 sign-in carries from its authorise page to its code
// exchange: the random `state` the authorise request sends and the redirect
// must bring back, and mixi's server state.
struct QXOAuth20SignIn {
    std::wstring state;
    std::wstring serverState;
};

// How ParseRedirect saw an address or title.
enum class QXOAuth20RedirectState : int {
    Code = 0,     // the redirect of an authorization-code grant
    Implicit = 1, // the redirect of an implicit grant
    None = 2,     // not the redirect
};

// What ParseRedirect read. `value` is the code or access token when
// `approved` (a token past the bound of every token is not approved);
// `returnedState` is the state parameter the redirect carried.
struct QXOAuth20Redirect {
    QXOAuth20RedirectState state = QXOAuth20RedirectState::None;
    std::wstring value;
    bool approved = false;
    std::wstring returnedState;
};

// A descriptor of an OAuth 2.0 service. Used on the UI thread and, for the
// refresh, on loader threads; it keeps no state of its own.
class IQXOAuth20Site : public IQXObject {
public:
    virtual QXResult GetUniqueName(std::wstring& name) = 0;
    virtual QXResult GetSiteName(std::wstring& name) = 0;
    virtual QXResult GetClientId(std::wstring& id) = 0;
    virtual QXResult GetClientSecret(std::wstring& secret) = 0;
    virtual QXResult GetRedirectURI(std::wstring& uri) = 0;
    // 1: the redirect shows in document-complete and title events (the page
    // title carries the code); 2: in navigation events.
    virtual QXResult GetRedirectCheckTiming(std::int32_t& timing) = 0;
    // The authorise page of the sign-in `signIn`, whose state it carries; a
    // site that needs more (mixi's server state) fetches it into `signIn`.
    virtual QXResult GetAuthorizeURL(QXOAuth20SignIn& signIn, std::wstring& url) = 0;
    // Recognises the redirect in an address or a page title. Always Ok.
    virtual QXResult ParseRedirect(const std::wstring& url, const std::wstring& title,
                                   QXOAuth20Redirect& redirect) = 0;
    // The code-exchange request of `signIn`: its URL and its form body
    // (UTF-8). NotImplemented when the site needs no exchange.
    virtual QXResult WriteTokenRequest(const std::wstring& code, const QXOAuth20SignIn& signIn,
                                       std::wstring& url, std::string& body) = 0;
    // The refresh request; NotImplemented for sites without refresh tokens.
    virtual QXResult WriteRefreshRequest(const std::wstring& refreshToken, std::wstring& url,
                                         std::string& body) = 0;
    virtual QXResult GetLogoutURL(std::wstring& url) = 0;
    // The browser's address must begin with it.
    virtual QXResult GetLogoutCompleteURL(std::wstring& url) = 0;
    // The hosts that may receive the site's access token, always over HTTPS.
    virtual QXResult GetAPIHosts(std::vector<std::wstring>& hosts) = 0;
};
