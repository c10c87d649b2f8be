#include "app/pages/QXNewAccountView.h"

#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXSignInCredentials.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/QXTextTemplate.h"

QXNewAccountView::QXNewAccountView(std::wstring siteName)
    : QXTemplatePageView({kFolder, true, kPage}), m_site(std::move(siteName)) {}

QXResult QXNewAccountView::GetViewString(std::wstring& viewString) {
    std::wstring name;
    (void)QXTemplatePageView::GetViewString(name); // always Ok
    viewString = name + L"(" + m_site + L")";
    return QXResult::Ok;
}

QXResult QXNewAccountView::Activate(bool& showBarsInFullScreen) {
    // The platform view answers that it wants the bar; a sign-in page never
    // does, so the view service keeps the bar hidden over it in full screen.
    const QXResult result = QXTemplatePageView::Activate(showBarsInFullScreen);
    showBarsInFullScreen = false;
    return result;
}

const wchar_t* QXNewAccountView::StateName(State state) {
    switch (state) {
    case State::Opening:
        return L"opening";
    case State::Unavailable:
        return L"unavailable";
    case State::Folder:
        return L"folder";
    case State::SyncFolder:
        return L"syncfolder";
    }
    return L"opening";
}

QXResult QXNewAccountView::HasOnlyAccountAlready(IQXPhotoSite& site, bool& refused) {
    refused = false;
    bool multiple = true;
    if (QXResult asked = site.AllowsMultipleAccounts(multiple); asked != QXResult::Ok)
        return asked;
    if (multiple)
        return QXResult::Ok;
    std::shared_ptr<IQXPhotoService> photos;
    if (GetPhotoService(photos) != QXResult::Ok || !photos)
        return QXResult::NotAvailable;
    std::int32_t count = 0;
    (void)photos->GetAccountCount(count); // always Ok
    for (std::int32_t i = 0; i < count && !refused; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::shared_ptr<IQXPhotoSite> accountSite;
        std::wstring name;
        // An account without a site is passed over.
        refused = photos->GetAccount(static_cast<unsigned>(i), account) == QXResult::Ok && account &&
                  account->GetPhotoSite(accountSite) == QXResult::Ok && accountSite &&
                  accountSite->GetUniqueName(name) == QXResult::Ok && name == m_site;
    }
    return QXResult::Ok;
}

void QXNewAccountView::ShowOwnPage(State state) {
    m_state = state;
    // The sign-in of an earlier showing may have put its own handler in.
    (void)SetBrowserHandler(std::dynamic_pointer_cast<IQXBrowserHandler>(
        shared_from_this())); // NotAvailable only without a platform view, where Reload fails too
    (void)Reload();           // a page that cannot load leaves the browser blank; the sign-in goes on
}

QXResult QXNewAccountView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (view.get() != static_cast<IQXView*>(this))
        return QXResult::Ok;
    DebugAssertUiThread("QXNewAccountView::OnViewShown");
    std::shared_ptr<IQXPhotoService> photos;
    std::shared_ptr<IQXPhotoSite> site;
    if (GetPhotoService(photos) != QXResult::Ok || !photos ||
        photos->FindSite(m_site, site) != QXResult::Ok || !site)
        return QXResult::NotAvailable;
    m_siteDisplayName.clear();
    (void)site->GetDisplayName(m_siteDisplayName); // an unnamed site shows an empty name

    bool refused = false;
    if (QXResult checked = HasOnlyAccountAlready(*site, refused); checked != QXResult::Ok)
        return checked;
    if (refused) {
        (void)ExecuteActionAsync(L"PreviousView"); // the error page below replaces this one either way
        const std::wstring error = L"ShowView(NewAccount|" + m_site + L"|ErrorMessage)";
        return ExecuteActionAsync(error.c_str());
    }

    switch (CheckSignInCredentials(m_site)) {
    case QXResult::Ok:
        ShowOwnPage(State::Opening);
        break;
    case QXResult::NotFound: { // no OAuth sign-in: a folder site, picked or kept in sync by a client
        std::int32_t category = 0;
        (void)site->GetCategory(category); // always Ok
        ShowOwnPage(category == static_cast<std::int32_t>(PhotoSiteCategory::Cloud) ? State::SyncFolder
                                                                                    : State::Folder);
        break;
    }
    default:
        // Nothing is started: the page says what is missing instead.
        ShowOwnPage(State::Unavailable);
        return QXResult::NotAvailable;
    }
    return site->StartAddAccount(SelfBrowser());
}

QXResult QXNewAccountView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    QXTextTemplate snippet;
    if (!browser || !LoadSnippet(L"js/signIn.js", snippet))
        return QXResult::NotAvailable;
    snippet.ReplaceWithJavaScriptString(L"<%QXSiteDisplayName%>", m_siteDisplayName);
    snippet.Replace(L"<%QXSignInState%>", StateName(m_state));
    return browser->ExecuteJavaScript(snippet.GetSingleLineText());
}
