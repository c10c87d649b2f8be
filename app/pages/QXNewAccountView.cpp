#include "app/pages/QXNewAccountView.h"

#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXSignInCredentials.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/QXTextTemplate.h"

namespace {

// Stands between the browser and a sign-in's handler: every event goes to
// that handler, and a failure to reach a page also to the sign-in page,
// which the handler knows nothing of. Holds the page weakly (the page owns
// the browser that holds this).
class SignInFailureRelay final : public IQXBrowserHandler {
public:
    SignInFailureRelay(std::shared_ptr<IQXBrowserHandler> inner, std::weak_ptr<QXNewAccountView> page)
        : m_inner(std::move(inner)), m_page(std::move(page)) {}

    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancel) override {
        return m_inner->OnBeforeNavigate(browser, url, cancel);
    }
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>& browser,
                                const std::wstring& url) override {
        return m_inner->OnNavigateComplete(browser, url);
    }
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                const std::wstring& url) override {
        return m_inner->OnDocumentComplete(browser, url);
    }
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                           const std::wstring& title) override {
        return m_inner->OnTitleChange(browser, url, title);
    }
    QXResult OnRemoteActionLink(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& document,
                                const std::wstring& url) override {
        return m_inner->OnRemoteActionLink(browser, document, url);
    }
    QXResult OnNavigateError(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                             QXNavigateError error, bool& shown) override {
        QXResult result = m_inner->OnNavigateError(browser, url, error, shown);
        if (shown)
            return result;
        auto page = m_page.lock();
        return page ? page->OnNavigateError(browser, url, error, shown) : result;
    }

private:
    std::shared_ptr<IQXBrowserHandler> m_inner;
    std::weak_ptr<QXNewAccountView> m_page;
};

constexpr std::chrono::seconds kDefaultSignInPageTimeout{30};

} // namespace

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
    case State::Failed:
        return L"failed";
    }
    return L"opening";
}

const wchar_t* QXNewAccountView::ReasonName(QXNavigateError error) {
    switch (error) {
    case QXNavigateError::Unreachable:
        return L"unreachable";
    case QXNavigateError::TimedOut:
        return L"timeout";
    case QXNavigateError::Certificate:
        return L"certificate";
    case QXNavigateError::Other:
        break;
    }
    return L"other";
}

std::chrono::milliseconds QXNewAccountView::SignInPageTimeout() {
    std::int32_t seconds = 0;
    if (GetPreferenceInteger(L"glimmerBox.signIn.pageTimeoutSeconds", seconds) != QXResult::Ok ||
        seconds <= 0)
        return kDefaultSignInPageTimeout;
    return std::chrono::seconds(seconds);
}

QXResult QXNewAccountView::SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) {
    auto self = std::dynamic_pointer_cast<QXNewAccountView>(shared_from_this());
    if (handler && handler.get() != static_cast<IQXBrowserHandler*>(this) &&
        !std::dynamic_pointer_cast<SignInFailureRelay>(handler))
        handler = std::make_shared<SignInFailureRelay>(std::move(handler), self);
    return QXTemplatePageView::SetBrowserHandler(std::move(handler));
}

QXResult QXNewAccountView::OnNavigateError(const std::shared_ptr<IQXBrowser>&, const std::wstring&,
                                           QXNavigateError error, bool& shown) {
    DebugAssertUiThread("QXNewAccountView::OnNavigateError");
    if (!m_signingIn)
        return QXResult::Ok;
    m_signingIn = false;
    m_failure = error;
    shown = true;
    // Our page is loaded once the engine's event is over, never inside it.
    std::weak_ptr<QXNewAccountView> weak = std::dynamic_pointer_cast<QXNewAccountView>(shared_from_this());
    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) == QXResult::Ok && messages &&
        messages->PostFunction(false, [weak] {
            if (auto page = weak.lock())
                page->ShowOwnPage(State::Failed);
            return static_cast<int>(QXResult::Ok);
        }) == QXResult::Ok)
        return QXResult::Ok;
    ShowOwnPage(State::Failed);
    return QXResult::Ok;
}

QXResult QXNewAccountView::OnBrowserEvent(const std::shared_ptr<IQXBrowser>&, const QXBrowserEvent& event) {
    if (event.name != L"TryAgain" || m_state != State::Failed)
        return QXResult::Ok;
    return StartSignIn();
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
    return StartSignIn();
}

QXResult QXNewAccountView::StartSignIn() {
    m_signingIn = false;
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
        (void)SetNavigateTimeout(SignInPageTimeout()); // a page without a window has nothing to wait for
        m_signingIn = true;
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
    QXResult started = site->StartAddAccount(SelfBrowser());
    // A web sign-in that could not even start (mixi's server state not had)
    // says so instead of opening for ever.
    if (started != QXResult::Ok && m_signingIn) {
        m_signingIn = false;
        m_failure = QXNavigateError::Other;
        ShowOwnPage(State::Failed);
    }
    return started;
}

QXResult QXNewAccountView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    QXTextTemplate snippet;
    if (!browser || !LoadSnippet(L"js/signIn.js", snippet))
        return QXResult::NotAvailable;
    snippet.ReplaceWithJavaScriptString(L"<%QXSiteDisplayName%>", m_siteDisplayName);
    snippet.Replace(L"<%QXSignInState%>", StateName(m_state));
    snippet.Replace(L"<%QXSignInReason%>", ReasonName(m_failure));
    return browser->ExecuteJavaScript(snippet.GetSingleLineText());
}
