#pragma once

#include "app/photosite/IQXOAuthSites.h"
#include "framework/core/IQXService.h"

#include <memory>
#include <string>

class IQXBrowser;

// Receives the outcome of an OAuth 1.0a sign-in, exactly once: the access
// token and its secret with ok true, or empty texts with ok false.
class IQXGetOAuth10TokeHandler : public IQXObject {
public:
    virtual QXResult OnToken(const std::wstring& accessToken, const std::wstring& accessTokenSecret,
                             bool ok) = 0;
};

// The same for OAuth 2.0: the access token and the refresh token (empty
// where the site gives none).
class IQXGetOAuth20TokeHandler : public IQXObject {
public:
    virtual QXResult OnToken(const std::wstring& accessToken, const std::wstring& refreshToken, bool ok) = 0;
};

// Signs users in to the OAuth 1.0a services and signs their requests.
class IQXOAuth10Service : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXOAuth10Service";
    // NullArgument for none; NotAvailable for an empty or taken name.
    virtual QXResult RegisterSite(std::shared_ptr<IQXOAuth10Site> site) = 0;
    // NotFound when no site has the name.
    virtual QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXOAuth10Site>& site) = 0;
    // Starts a sign-in in `browser` (UI thread): the request token is fetched
    // on a worker, then the browser goes to the authorise page. NullArgument,
    // NotFound, NotAvailable (also when the site's credentials are not set;
    // nothing is sent then), or Ok at once.
    virtual QXResult StartAuthorization(const std::wstring& siteName, std::shared_ptr<IQXBrowser> browser,
                                        std::shared_ptr<IQXGetOAuth10TokeHandler> handler) = 0;
    // The oauth_signature of a request (see ComputeOAuth10Signature).
    virtual QXResult ComputeSignature(const std::wstring& consumerSecret, const std::wstring& tokenSecret,
                                      const std::wstring& url, const std::wstring& parameters, bool usePost,
                                      std::wstring& signature) = 0;
};

// Signs users in to the OAuth 2.0 services and renews their tokens.
class IQXOAuth20Service : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXOAuth20Service";
    virtual QXResult RegisterSite(std::shared_ptr<IQXOAuth20Site> site) = 0;
    virtual QXResult FindSite(const std::wstring& siteName, std::shared_ptr<IQXOAuth20Site>& site) = 0;
    // Sends `browser` to the site's authorise page (after its sign-out page
    // where it has one). NullArgument, NotFound, NotAvailable (also without
    // credentials), the site's failure to give its authorise page, or Ok.
    virtual QXResult StartAuthorization(const std::wstring& siteName, std::shared_ptr<IQXBrowser> browser,
                                        std::shared_ptr<IQXGetOAuth20TokeHandler> handler) = 0;
    // One refresh. Ok with the new access token (and, when the answer brings
    // one, a new refresh token in `refreshToken`); Ok with needsSignIn when
    // the service refused the refresh token (HTTP 400, the answer OAuth 2.0
    // gives for a grant that is no longer valid); False for any other
    // failure, HTTP 401 included, and for an answer with an empty access
    // token: the caller's tokens then stay as they are.
    virtual QXResult RefreshAccessToken(const std::wstring& siteName, std::wstring& refreshToken,
                                        std::wstring& accessToken, bool& needsSignIn) = 0;
};

QXResult GetOAuth10Service(std::shared_ptr<IQXOAuth10Service>& service);
QXResult GetOAuth20Service(std::shared_ptr<IQXOAuth20Service>& service);
