/*
 * Browser handlers that steer an OAuth sign-in by watching where the browser goes. The sign-out
 * handler waits for the page that ends sign-out, installs the next handler and sends the browser
 * to the authorise page. The authorization-code handlers look for the callback or redirect, trade
 * what it carries for tokens where an exchange is needed, and pass the outcome to the token
 * handler. Each gives up its pending state as it acts, m_authorizeURL in the first case and
 * m_handler in the others, so later browser events start nothing more.
 */
#include "app/photosite/QXBrowserHandlerOAuth.h"

#include "app/photosite/QXOAuthExchanges.h"
#include "framework/core/QXTextHelpers.h"

#include <map>

namespace {

// An empty url stands for a page the site could not name; OnNavigateComplete answers NotAvailable
// for it, because an empty prefix would match every address.
QXBrowserHandlerOAuthLogOut::CompletePage CompletePageOf(IQXOAuth10Site& site) {
    QXBrowserHandlerOAuthLogOut::CompletePage page;
    if (site.GetLogoutCompleteURL(page.url, page.exact) != QXResult::Ok)
        page.url.clear();
    return page;
}

QXBrowserHandlerOAuthLogOut::CompletePage CompletePageOf(IQXOAuth20Site& site) {
    QXBrowserHandlerOAuthLogOut::CompletePage page;
    if (site.GetLogoutCompleteURL(page.url) != QXResult::Ok)
        page.url.clear();
    return page;
}

// The query of an address: from the first '?' to a '#' after it.
std::wstring QueryOf(const std::wstring& url) {
    auto q = url.find(L'?');
    if (q == std::wstring::npos)
        return {};
    // The search starts at the '?', so a '#' before it is ignored. For cb?code=7#top, q is 2 and
    // hash is 9, so the six characters from index 3 give code=7.
    auto hash = url.find(L'#', q);
    return url.substr(q + 1, hash == std::wstring::npos ? std::wstring::npos : hash - q - 1);
}

// The first value of `name`; false when absent.
bool QueryValue(const std::map<std::wstring, std::wstring>& values, const wchar_t* name, std::wstring& out) {
    auto it = values.find(name);
    if (it == values.end())
        return false;
    out = it->second;
    return true;
}

} // namespace

// Sign-out ----------------------------------------------------------------

QXBrowserHandlerOAuthLogOut::QXBrowserHandlerOAuthLogOut(CompletePage complete, std::wstring authorizeURL,
                                                         std::shared_ptr<IQXBrowserHandler> next)
    : m_complete(std::move(complete)), m_authorizeURL(std::move(authorizeURL)), m_next(std::move(next)) {}

QXResult QXBrowserHandlerOAuthLogOut::OnNavigateComplete(const std::shared_ptr<IQXBrowser>& browser,
                                                         const std::wstring& url) {
    // An empty address means that the jump to the authorise page was already made, or that there
    // is none to make.
    if (m_authorizeURL.empty())
        return QXResult::Ok;
    if (!browser)
        return QXResult::NullArgument;
    if (m_complete.url.empty())
        return QXResult::NotAvailable;
    // With exact false, an address with more after the expected text still counts: /done?x=1
    // matches /done. With exact true it does not.
    bool reached = m_complete.exact ? url == m_complete.url : url.starts_with(m_complete.url);
    if (!reached)
        return QXResult::Ok;
    // The address and the next handler move into locals first: from SetBrowserHandler on, nothing
    // here depends on this object's members, even if the browser lets go of it.
    std::wstring authorize = std::move(m_authorizeURL);
    m_authorizeURL.clear();
    auto next = std::move(m_next);
    // The next handler is in place before the authorise page starts loading.
    QXResult installed = browser->SetBrowserHandler(std::move(next));
    (void)browser->Navigate(authorize.c_str()); // a page that fails to load shows in the browser
    return installed;
}

QXBrowserHandlerOAuth10LogOut::QXBrowserHandlerOAuth10LogOut(IQXOAuth10Site& site, std::wstring authorizeURL,
                                                             std::shared_ptr<IQXBrowserHandler> next)
    : QXBrowserHandlerOAuthLogOut(CompletePageOf(site), std::move(authorizeURL), std::move(next)) {}

QXBrowserHandlerOAuth20LogOut::QXBrowserHandlerOAuth20LogOut(IQXOAuth20Site& site, std::wstring authorizeURL,
                                                             std::shared_ptr<IQXBrowserHandler> next)
    : QXBrowserHandlerOAuthLogOut(CompletePageOf(site), std::move(authorizeURL), std::move(next)) {}

// OAuth 1.0a ----------------------------------------------------------------

QXBrowserHandlerOAuth10GetAuthorizationCode::QXBrowserHandlerOAuth10GetAuthorizationCode(
    std::shared_ptr<IQXOAuth10Site> site, std::wstring requestToken, std::wstring requestTokenSecret,
    std::shared_ptr<IQXGetOAuth10TokeHandler> handler)
    : m_site(std::move(site)), m_requestToken(std::move(requestToken)),
      m_requestTokenSecret(std::move(requestTokenSecret)), m_handler(std::move(handler)) {}

QXResult
QXBrowserHandlerOAuth10GetAuthorizationCode::OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser,
                                                              const wchar_t* url, bool& cancel) {
    if (!browser || !url)
        return QXResult::NullArgument;
    if (!m_site)
        return QXResult::NotAvailable;
    if (!m_handler)
        return QXResult::Ok;
    std::wstring callback, address = url;
    // An empty callback must be ruled out before starts_with, which is true for an empty prefix
    // and would stop every navigation.
    if (m_site->GetCallbackURL(callback) != QXResult::Ok || callback.empty() ||
        !address.starts_with(callback))
        return QXResult::Ok; // still on the service's pages
    // The callback address only carries the answer, so the browser is kept from loading it.
    cancel = true;

    std::map<std::wstring, std::wstring> values;
    ParseWideQueryString(QueryOf(address), values);
    std::wstring token, verifier, accessToken, accessSecret;
    bool ok = false;
    // A callback for another request token is not this sign-in's answer.
    std::wstring plainToken;
    // The token is decoded only for the comparison: a returned a%2Fb becomes a/b and is compared
    // with the request token in that form, while the exchange receives `token` as QueryValue gave
    // it.
    if (QueryValue(values, L"oauth_token", token) && QueryValue(values, L"oauth_verifier", verifier) &&
        DecodeURL(token, plainToken) && plainToken == m_requestToken) {
        ok = RequestOAuth10AccessToken(*m_site, token, verifier, m_requestTokenSecret, accessToken,
                                       accessSecret) == QXResult::Ok;
    }
    // A failed exchange may have filled one of the texts; the token handler gets empty texts
    // whenever ok is false.
    if (!ok) {
        accessToken.clear();
        accessSecret.clear();
    }
    // The member is emptied before the call, so a navigation that OnToken sets off finds no
    // handler and is let through.
    auto handler = std::move(m_handler);
    m_handler.reset();
    return handler->OnToken(accessToken, accessSecret, ok);
}

// OAuth 2.0 -----------------------------------------------------------------

QXBrowserHandlerOAuth20GetAuthorizationCode::QXBrowserHandlerOAuth20GetAuthorizationCode(
    std::shared_ptr<IQXOAuth20Site> site, QXOAuth20SignIn signIn,
    std::shared_ptr<IQXGetOAuth20TokeHandler> handler)
    : m_site(std::move(site)), m_signIn(std::move(signIn)), m_handler(std::move(handler)) {}

QXResult
QXBrowserHandlerOAuth20GetAuthorizationCode::OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser,
                                                              const wchar_t* url, bool& cancel) {
    if (!browser || !url)
        return QXResult::NullArgument;
    if (!m_site)
        return QXResult::NotAvailable;
    if (!m_handler)
        return QXResult::Ok;
    QXOAuth20Redirect redirect;
    (void)m_site->ParseRedirect(url, L"", redirect); // always Ok
    if (redirect.state == QXOAuth20RedirectState::None)
        return QXResult::Ok;
    cancel = true;
    return OnRedirect(redirect);
}

QXResult
QXBrowserHandlerOAuth20GetAuthorizationCode::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                                                const std::wstring& url) {
    if (!browser)
        return QXResult::NullArgument;
    std::wstring title;
    if (browser->GetLocationName(title) != QXResult::Ok)
        return QXResult::Ok;
    return CheckTitle(browser, url, title);
}

QXResult QXBrowserHandlerOAuth20GetAuthorizationCode::OnTitleChange(
    const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url, const std::wstring& title) {
    if (!browser)
        return QXResult::NullArgument;
    return CheckTitle(browser, url, title);
}

// Only sites whose answer shows in the page title are read here; an address
// redirect was seen (and stopped) before its page could load.
QXResult QXBrowserHandlerOAuth20GetAuthorizationCode::CheckTitle(const std::shared_ptr<IQXBrowser>&,
                                                                 const std::wstring& url,
                                                                 const std::wstring& title) {
    if (!m_site)
        return QXResult::NotAvailable;
    std::int32_t timing = 0;
    // Timing 1 marks the sites whose title carries the code; at any other value a title that
    // merely looks like an answer is ignored.
    if (!m_handler || m_site->GetRedirectCheckTiming(timing) != QXResult::Ok || timing != 1)
        return QXResult::Ok;
    QXOAuth20Redirect byTitle;
    (void)m_site->ParseRedirect(L"", title, byTitle); // always Ok
    if (byTitle.state == QXOAuth20RedirectState::None)
        return QXResult::Ok;
    // The title of a page on the redirect address itself is not trusted: that
    // address was stopped in before-navigate.
    QXOAuth20Redirect byURL;
    (void)m_site->ParseRedirect(url, L"", byURL);
    if (byURL.state != QXOAuth20RedirectState::None)
        return QXResult::Ok;
    return OnRedirect(byTitle);
}

QXResult QXBrowserHandlerOAuth20GetAuthorizationCode::OnRedirect(const QXOAuth20Redirect& redirect) {
    if (!m_handler)
        return QXResult::Ok;
    // A redirect that does not bring back this sign-in's state was not asked
    // for by it (a forged or stale answer): the sign-in ends as refused.
    if (!redirect.approved || !AnswersThisSignIn(redirect))
        return Report(L"", L"", false);
    // In an implicit grant the redirect's value is the access token itself, so no exchange is made
    // and the refresh token stays empty.
    if (redirect.state == QXOAuth20RedirectState::Implicit)
        return Report(redirect.value, L"", true);
    std::wstring accessToken, refreshToken;
    // m_signIn goes along because the exchange request may need the server state gathered for the
    // authorise page. The exchange ends before this browser event returns.
    if (ExchangeOAuth20AuthorizationCode(*m_site, redirect.value, m_signIn, accessToken, refreshToken) !=
        QXResult::Ok)
        return Report(L"", L"", false);
    return Report(accessToken, refreshToken, true);
}

bool QXBrowserHandlerOAuth20GetAuthorizationCode::AnswersThisSignIn(const QXOAuth20Redirect& redirect) const {
    // An empty state of its own matches nothing; otherwise a redirect without a state would equal
    // it and pass.
    return !m_signIn.state.empty() && redirect.returnedState == m_signIn.state;
}

// m_handler must be set, which OnRedirect checks first. It is moved out before the call, so a
// second redirect reports nothing.
QXResult QXBrowserHandlerOAuth20GetAuthorizationCode::Report(const std::wstring& accessToken,
                                                             const std::wstring& refreshToken, bool ok) {
    auto handler = std::move(m_handler);
    m_handler.reset();
    return handler->OnToken(accessToken, refreshToken, ok);
}
