#pragma once

#include "app/pages/QXTemplatePageView.h"

#include <chrono>

class IQXPhotoSite;

// The sign-in page: the view NewAccount with a site's unique name. Each time
// it is shown it starts adding an account of that site:
//
// - a site that takes one account only (Facebook) and has one already:
//   the page steps back ("PreviousView") and opens the site's error page
//   ("ShowView(NewAccount|<site>|ErrorMessage)"), both queued;
// - a web site whose sign-in credentials are not set: the page says so
//   (sign-in.html, state "unavailable") and nothing is sent anywhere;
// - a web site: the page shows that the service's sign-in is on its way
//   (state "opening") and starts the site's sign-in in its own browser; from
//   then on the sign-in's handlers own the browser, and the service's pages
//   replace ours;
// - a web site whose sign-in page cannot be reached (no connection, a host
//   that refuses or never answers within the page timeout, an untrusted
//   certificate) or whose token request fails: the page comes back and says
//   so (state "failed"), with the way back and "try again", which starts
//   the sign-in afresh;
// - a folder site: the page asks for the folder (state "folder") while the
//   site's folder picker is open; the site adds the account and returns to
//   the root view;
// - a sync-folder site: nobody picks anything, the site finds the folder
//   its client keeps in sync (state "syncfolder"); when it cannot, its
//   message names the setting that names that folder.
//
// Our own page "Glimmerbox/views/NewAccount/sign-in.html" is filled by
// "js/signIn.js" with
//   <%QXSiteDisplayName%>  a string literal
//   <%QXSignInState%>      opening | unavailable | folder | syncfolder | failed
//   <%QXSignInReason%>     why it failed: unreachable | timeout | certificate | other
// and its texts. The sign-in's handlers, whichever are installed, pass the
// failures to reach a page on to this page; the wait for a sign-in page is
// the setting "glimmerBox.signIn.pageTimeoutSeconds". The page keeps the application bar hidden in full
// screen. UI thread only.
class QXNewAccountView final : public QXTemplatePageView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/NewAccount";
    static constexpr const wchar_t* kPage = L"sign-in.html";

    explicit QXNewAccountView(std::wstring siteName);

    // The view name, "(", the site, ")".
    QXResult GetViewString(std::wstring& viewString) override;
    // The platform view's result (NotAvailable without one); the bar is never
    // wanted in full screen.
    QXResult Activate(bool& showBarsInFullScreen) override;
    // For this page: NotAvailable for a site that the photo service does not
    // know; the result of queueing the error page; NotAvailable without
    // credentials; else the result of the site's StartAddAccount.
    // NullArgument without a view, Ok for another view.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;

    // A handler other than the page itself is installed behind a go-between
    // that hands the failures to reach a page to the page.
    QXResult SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) override;
    // While a web sign-in runs: sets `shown` and shows the page in state
    // "failed" (after the engine's event has returned). Otherwise nothing.
    QXResult OnNavigateError(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                             QXNavigateError error, bool& shown) override;

    enum class State { Opening, Unavailable, Folder, SyncFolder, Failed };
    static const wchar_t* StateName(State state);
    static const wchar_t* ReasonName(QXNavigateError error);
    // How long a sign-in page may take to answer: the setting, 30 s without one.
    static std::chrono::milliseconds SignInPageTimeout();

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;
    // "TryAgain" from the page in state "failed" starts the sign-in again.
    QXResult OnBrowserEvent(const std::shared_ptr<IQXBrowser>& browser, const QXBrowserEvent& event) override;

private:
    // Whether the site takes one account only and has one; Ok with the
    // answer, else the failing result.
    QXResult HasOnlyAccountAlready(IQXPhotoSite& site, bool& refused);
    // Puts our handler back and loads our page in `state`.
    void ShowOwnPage(State state);
    // Starts adding an account of the site, as each showing of the page does.
    QXResult StartSignIn();

    const std::wstring m_site;
    std::wstring m_siteDisplayName;
    State m_state = State::Opening;
    QXNavigateError m_failure = QXNavigateError::Other;
    // A web sign-in is on its way in the browser (or its token request).
    bool m_signingIn = false;
};
