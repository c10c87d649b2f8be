/*
 * Supplies the addresses and credentials for signing in to 500px, Tumblr and Flickr with OAuth
 * 1.0. The base class answers what the sites share, using m_name; each site class adds its own
 * token, authorize and logout URLs and its API hosts. URLs are put together from a host role,
 * resolved by the OAuth settings helpers, and a path written here. Nothing in this code sends a
 * request: results go into the output arguments, and the QXResult tells whether they were filled.
 */
#include "app/photosite/QXOAuth10Sites.h"

#include "app/photosite/QXOAuth10Signature.h"
#include "app/photosite/QXOAuthSettings.h"

namespace {

// `usePost` has to match the verb the request is sent with, because the verb is part of the signed
// base string.
QXResult Endpoint(const wchar_t* role, const wchar_t* path, bool post, std::wstring& url, bool& usePost) {
    url = OAuthHttpsURL(role, path);
    usePost = post;
    return QXResult::Ok;
}

// The request token as a query value: encoded, so that no character of it
// can end the value early.
std::wstring TokenValue(const std::wstring& token) {
    std::wstring out;
    // A failed encoding may leave part of the token in `out`. Clearing it makes the URL end in an
    // empty value instead of a shortened token.
    if (!OAuth10Encode(token, out))
        out.clear();
    return out;
}

QXResult Text(std::wstring value, std::wstring& out) {
    out = std::move(value);
    return QXResult::Ok;
}

} // namespace

std::wstring GetPlainRedirectURL() {
    return L"http://" + GetOAuthHost(L"redirect") + L"/OAuth";
}

QXResult QXOAuth10SiteBase::GetUniqueName(std::wstring& name) {
    return Text(m_name, name);
}
QXResult QXOAuth10SiteBase::GetSiteName(std::wstring& name) {
    return Text(m_name, name);
}
QXResult QXOAuth10SiteBase::GetConsumerKey(std::wstring& key) {
    // m_name is also the key for the credential lookup, so changing a site's name changes which
    // credentials are found.
    return GetOAuthCredential(m_name, L"consumerKey", key);
}
QXResult QXOAuth10SiteBase::GetConsumerSecret(std::wstring& secret) {
    return GetOAuthCredential(m_name, L"consumerSecret", secret);
}
QXResult QXOAuth10SiteBase::GetCallbackURL(std::wstring& url) {
    // All sites share this callback, which is plain http, unlike the sites' own URLs.
    return Text(GetPlainRedirectURL(), url);
}

// 500px
QXResult QXOAuth10Site500px::GetRequestTokenURL(std::wstring& url, bool& usePost) {
    return Endpoint(L"500pxApi", L"/v1/oauth/request_token", false, url, usePost);
}
QXResult QXOAuth10Site500px::GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) {
    return Text(OAuthHttpsURL(L"500pxApi", L"/v1/oauth/authorize?oauth_token=") + TokenValue(requestToken),
                url);
}
QXResult QXOAuth10Site500px::GetAccessTokenURL(std::wstring& url, bool& usePost) {
    return Endpoint(L"500pxApi", L"/v1/oauth/access_token", false, url, usePost);
}
// Neither logout call touches its arguments for this site, so callers must check the result before
// reading them.
QXResult QXOAuth10Site500px::GetLogoutURL(std::wstring&) {
    return QXResult::NotImplemented;
}
QXResult QXOAuth10Site500px::GetLogoutCompleteURL(std::wstring&, bool&) {
    return QXResult::NotImplemented;
}
QXResult QXOAuth10Site500px::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"500pxApi")};
    return QXResult::Ok;
}

// Tumblr
QXResult QXOAuth10SiteTumblr::GetRequestTokenURL(std::wstring& url, bool& usePost) {
    return Endpoint(L"tumblrWeb", L"/oauth/request_token", true, url, usePost);
}
QXResult QXOAuth10SiteTumblr::GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) {
    return Text(OAuthHttpsURL(L"tumblrWeb", L"/oauth/authorize?oauth_token=") + TokenValue(requestToken),
                url);
}
QXResult QXOAuth10SiteTumblr::GetAccessTokenURL(std::wstring& url, bool& usePost) {
    return Endpoint(L"tumblrWeb", L"/oauth/access_token", true, url, usePost);
}
QXResult QXOAuth10SiteTumblr::GetLogoutURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"tumblrWeb", L"/logout"), url);
}
QXResult QXOAuth10SiteTumblr::GetLogoutCompleteURL(std::wstring& url, bool& exactMatch) {
    exactMatch = false;
    return Text(OAuthHttpsURL(L"tumblrWeb", L"/login"), url);
}
QXResult QXOAuth10SiteTumblr::GetAPIHosts(std::vector<std::wstring>& hosts) {
    // Only the API host is listed; the sign-in pages above use the separate tumblrWeb role.
    hosts = {GetOAuthHost(L"tumblrApi")};
    return QXResult::Ok;
}

// Flickr
QXResult QXOAuth10SiteFlickr::GetRequestTokenURL(std::wstring& url, bool& usePost) {
    return Endpoint(L"flickrWeb", L"/services/oauth/request_token", false, url, usePost);
}
QXResult QXOAuth10SiteFlickr::GetAuthorizeURL(const std::wstring& requestToken, std::wstring& url) {
    // The token is encoded, so a '&' in it becomes "%26" and cannot add a parameter ahead of
    // perms.
    return Text(OAuthHttpsURL(L"flickrWeb", L"/services/oauth/authorize?oauth_token=") +
                    TokenValue(requestToken) + L"&perms=read",
                url);
}
QXResult QXOAuth10SiteFlickr::GetAccessTokenURL(std::wstring& url, bool& usePost) {
    return Endpoint(L"flickrWeb", L"/services/oauth/access_token", false, url, usePost);
}
QXResult QXOAuth10SiteFlickr::GetLogoutURL(std::wstring& url) {
    return Text(OAuthHttpsURL(L"flickrWeb", L"/logout.gne"), url);
}
QXResult QXOAuth10SiteFlickr::GetLogoutCompleteURL(std::wstring& url, bool& exactMatch) {
    // The address is the site's root, and as a mere prefix it would fit every page of the host.
    exactMatch = true;
    return Text(OAuthHttpsURL(L"flickrWeb", L"/"), url);
}
QXResult QXOAuth10SiteFlickr::GetAPIHosts(std::vector<std::wstring>& hosts) {
    hosts = {GetOAuthHost(L"flickrApi"), GetOAuthHost(L"flickrWeb")};
    return QXResult::Ok;
}
