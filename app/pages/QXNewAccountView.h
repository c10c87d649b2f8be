#pragma once

#include "app/pages/QXTemplatePageView.h"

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
//   <%QXSignInState%>      opening | unavailable | folder | syncfolder
// and its texts. The page keeps the application bar hidden in full screen.
// UI thread only.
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

    enum class State { Opening, Unavailable, Folder, SyncFolder };
    static const wchar_t* StateName(State state);

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;

private:
    // Whether the site takes one account only and has one; Ok with the
    // answer, else the failing result.
    QXResult HasOnlyAccountAlready(IQXPhotoSite& site, bool& refused);
    // Puts our handler back and loads our page in `state`.
    void ShowOwnPage(State state);

    const std::wstring m_site;
    std::wstring m_siteDisplayName;
    State m_state = State::Opening;
};
