#pragma once

#include "app/photosite/IQXOAuthServices.h"
#include "framework/view/IQXBrowser.h"

#include <memory>
#include <string>

// The browser handlers of a sign-in. The OAuth services install them in the
// browser of the add-account page; they follow the user through the
// service's pages (never stopping those) and act on the service's answer:
// the callback or redirect address is recognised in the before-navigate
// event, that navigation is cancelled (so the verifier, code or token it
// carries never goes out over the network) and the answer is read there.
// All events arrive on the UI thread.

// Common base: the events a handler does not act on answer Ok.
class QXBrowserHandlerOAuthBase : public IQXBrowserHandler {
public:
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>&, const wchar_t*, bool&) override {
        return QXResult::Ok;
    }
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>&, const std::wstring&,
                           const std::wstring&) override {
        return QXResult::Ok;
    }
};

// Waits until the service shows that the previous user is signed out, then
// opens the authorise page and hands the browser to the next handler.
class QXBrowserHandlerOAuthLogOut : public QXBrowserHandlerOAuthBase {
public:
    // The sign-out complete page: equal to it (exact) or beginning with it.
    struct CompletePage {
        std::wstring url;
        bool exact = false;
    };
    QXBrowserHandlerOAuthLogOut(CompletePage complete, std::wstring authorizeURL,
                                std::shared_ptr<IQXBrowserHandler> next);
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

private:
    CompletePage m_complete;
    std::wstring m_authorizeURL;
    std::shared_ptr<IQXBrowserHandler> m_next;
};

// The sign-out handlers of the two kinds of site.
class QXBrowserHandlerOAuth10LogOut : public QXBrowserHandlerOAuthLogOut {
public:
    // The site must give its sign-out complete page.
    QXBrowserHandlerOAuth10LogOut(IQXOAuth10Site& site, std::wstring authorizeURL,
                                  std::shared_ptr<IQXBrowserHandler> next);
};
class QXBrowserHandlerOAuth20LogOut : public QXBrowserHandlerOAuthLogOut {
public:
    QXBrowserHandlerOAuth20LogOut(IQXOAuth20Site& site, std::wstring authorizeURL,
                                  std::shared_ptr<IQXBrowserHandler> next);
};

// Reads the verifier from the callback, exchanges it for the access token
// and reports to the token handler.
class QXBrowserHandlerOAuth10GetAuthorizationCode : public QXBrowserHandlerOAuthBase {
public:
    QXBrowserHandlerOAuth10GetAuthorizationCode(std::shared_ptr<IQXOAuth10Site> site,
                                                std::wstring requestToken, std::wstring requestTokenSecret,
                                                std::shared_ptr<IQXGetOAuth10TokeHandler> handler);
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancel) override;

private:
    std::shared_ptr<IQXOAuth10Site> m_site;
    std::wstring m_requestToken;
    std::wstring m_requestTokenSecret;
    std::shared_ptr<IQXGetOAuth10TokeHandler> m_handler;
};

// Reads the code (or, for the implicit grant, the token) from the redirect,
// checks the sign-in's state, exchanges the code and reports to the token
// handler. A token past the bound of every token, whether in the redirect
// itself (implicit grant) or in the exchange's answer, ends the sign-in as a
// failure reported to the token handler, like every other failure. A site
// whose code shows in the page title (timing 1 without a redirect address)
// is read at title changes.
class QXBrowserHandlerOAuth20GetAuthorizationCode : public QXBrowserHandlerOAuthBase {
public:
    QXBrowserHandlerOAuth20GetAuthorizationCode(std::shared_ptr<IQXOAuth20Site> site, QXOAuth20SignIn signIn,
                                                std::shared_ptr<IQXGetOAuth20TokeHandler> handler);
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancel) override;
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                           const std::wstring& title) override;

private:
    QXResult CheckTitle(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                        const std::wstring& title);
    QXResult OnRedirect(const QXOAuth20Redirect& redirect);
    // Whether the redirect brings back this sign-in's state.
    bool AnswersThisSignIn(const QXOAuth20Redirect& redirect) const;
    QXResult Report(const std::wstring& accessToken, const std::wstring& refreshToken, bool ok);

    std::shared_ptr<IQXOAuth20Site> m_site;
    QXOAuth20SignIn m_signIn;
    std::shared_ptr<IQXGetOAuth20TokeHandler> m_handler;
};
