#include "app/pages/QXHomeView.h"

#include "app/pages/QXHomeScripts.h"
#include "app/pages/QXPageStyle.h"
#include "app/photosite/IQXPhotoService.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/IQXViewService.h"
#include "framework/view/QXTextTemplate.h"
#include "framework/view/QXToolbar.h"

namespace {

std::shared_ptr<IQXPhotoService> PhotoService() {
    std::shared_ptr<IQXPhotoService> service;
    return GetPhotoService(service) == QXResult::Ok ? service : nullptr;
}

std::int32_t AccountCount() {
    auto service = PhotoService();
    std::int32_t count = 0;
    if (!service || service->GetAccountCount(count) != QXResult::Ok)
        return 0;
    return count;
}

} // namespace

bool GetHomePageFile(const wchar_t* relative, LQXPath& path) {
    std::shared_ptr<IQXDirectoryService> directories;
    return GetDirectoryService(directories) == QXResult::Ok &&
           directories->GetDirectory(kQXDirTemplates, path, false) == QXResult::Ok &&
           path.Append(QXHomeView::kFolder) && path.Append(relative);
}

QXHomeView::QXHomeView(bool editMode) : m_editMode(editMode) {}

std::shared_ptr<QXHomeView> QXHomeView::Self() {
    return std::static_pointer_cast<QXHomeView>(shared_from_this());
}

bool QXHomeView::IsThisView(const std::shared_ptr<IQXView>& view) const {
    return view.get() == static_cast<const IQXView*>(this);
}

QXResult QXHomeView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    DebugAssertUiThread("QXHomeView::Create");
    (void)SetThemePageBackground(*this); // always Ok
    // Kept by the browser until Destroy lets it go.
    (void)SetBrowserHandler(Self());         // refused only without a platform view, which Create reports
    (void)AddEventListener<EQXView>(Self()); // always Ok
    try {
        m_style = std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }
    (void)m_style->Register(); // always Ok
    // No start URL: the page loads when it is shown.
    return QXBrowserView::Create(viewName, std::move(completion));
}

QXResult QXHomeView::Destroy(QXViewCompletion completion) {
    DebugAssertUiThread("QXHomeView::Destroy");
    if (m_style) {
        (void)m_style->Unregister(); // NotAvailable only when it was never registered
        m_style.reset();
    }
    const QXResult result = QXBrowserView::Destroy(std::move(completion));
    (void)RemoveEventListener<EQXView>(Self()); // NotAvailable when already gone
    return result;
}

QXResult QXHomeView::GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) {
    auto made = std::make_shared<QXToolbar>();
    if (index == 0 && !m_editMode) {
        (void)made->Add(L"ShowNewAccountView"); // Ok for any text
        if (AccountCount() > 0)
            (void)made->Add(L"ShowEditAccountView");
    }
    toolbar = std::move(made);
    return QXResult::Ok;
}

QXResult QXHomeView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (!IsThisView(view))
        return QXResult::Ok;
    (void)Navigate(L"about:blank"); // the page below is rebuilt from nothing
    m_filled = false;
    LQXPath index;
    std::wstring url;
    if (!GetHomePageFile(L"index.html", index) || !index.GetBrowserURL(url))
        return QXResult::NotAvailable;
    return Navigate(url.c_str());
}

QXResult QXHomeView::OnViewHidden(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (!IsThisView(view))
        return QXResult::Ok;
    return Navigate(L"about:blank");
}

template <typename Fill> QXResult QXHomeView::RunSnippet(const wchar_t* name, Fill&& fill) {
    LQXPath path;
    QXTextTemplate script;
    if (!GetHomePageFile(name, path) || !script.LoadFile(path))
        return QXResult::NotAvailable;
    fill(script);
    return ExecuteJavaScript(script.GetSingleLineText());
}

QXResult QXHomeView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) {
    DebugAssertUiThread("QXHomeView::OnDocumentComplete");
    if (url == L"about:blank" || m_filled)
        return QXResult::Ok;
    // Held while it runs: its scripts may run the page's requests, one of
    // which may leave the page.
    if (auto style = m_style)
        (void)style->OnDocumentComplete(browser, url); // always Ok
    m_filled = true;

    // Each part shows what it can; a missing snippet leaves the rest.
    if (AccountCount() == 0)
        (void)RunSnippet(L"js/addCreatePhotoAccount.js", FillHomeCreateAccountScript);
    (void)AddAccounts();
    std::shared_ptr<IQXUpdateService> updates;
    if (GetUpdateService(updates) == QXResult::Ok)
        (void)updates->CheckUpdate(Self()); // answers now, later, or not at all
    return RunLocaleScript(browser, url);
}

QXResult QXHomeView::AddAccounts() {
    LQXPath path;
    QXTextTemplate script;
    if (!GetHomePageFile(m_editMode ? L"js/addEditPhotoAccounts.js" : L"js/addPhotoAccounts.js", path) ||
        !script.LoadFile(path))
        return QXResult::NotAvailable;
    std::vector<QXHomeAccount> accounts;
    if (auto service = PhotoService())
        accounts = CollectHomeAccounts(*service);
    for (const auto& account : accounts) {
        FillHomeAccountScript(script, account, m_editMode);
        (void)ExecuteJavaScript(script.GetSingleLineText()); // one tile that fails leaves the others
        script.Reset();
    }
    const bool hasAccount = AccountCount() > 0;
    return RunSnippet(
        m_editMode ? L"js/addEditPhotoAccountsComplete.js" : L"js/addPhotoAccountsComplete.js",
        [&](QXTextTemplate& complete) { FillHomeAccountsCompleteScript(complete, hasAccount, m_editMode); });
}

QXResult QXHomeView::OnUpdateChecked(bool updateAvailable) {
    DebugAssertUiThread("QXHomeView::OnUpdateChecked");
    if (!updateAvailable)
        return QXResult::Ok;
    std::shared_ptr<IQXViewService> views;
    std::shared_ptr<IQXView> active;
    if (GetViewService(views) != QXResult::Ok || views->GetActiveView(active) != QXResult::Ok ||
        !IsThisView(active))
        return QXResult::Ok; // the user has moved on: the notice waits for the next visit
    std::wstring name;
    std::shared_ptr<IQXApplicationService> application;
    if (GetApplicationService(application) == QXResult::Ok)
        (void)application->GetApplicationDisplayName(name); // an empty name still reads
    (void)RunSnippet(L"js/addFoundUpdate.js", [&](QXTextTemplate& script) {
        FillHomeUpdateScript(script, name);
    }); // silent when missing
    return QXResult::Ok;
}
