#include "app/pages/QXAboutView.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/view/QXTextTemplate.h"

QXAboutView::QXAboutView() : QXTemplatePageView({kFolder, false}) {}

QXResult QXAboutView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (view && view.get() == static_cast<IQXView*>(this))
        m_versionRun = false;
    return QXTemplatePageView::OnViewShown(view);
}

QXResult QXAboutView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) {
    if (m_versionRun) {
        localeTexts = false;
        return QXResult::Ok;
    }
    // Set before the snippet is read: one that cannot be read is tried again
    // only at the next showing.
    m_versionRun = true;
    QXTextTemplate snippet;
    if (!browser || !LoadSnippet(L"js/version.js", snippet))
        return QXResult::NotAvailable;
    std::wstring version;
    std::shared_ptr<IQXApplicationService> application;
    if (GetApplicationService(application) == QXResult::Ok)
        (void)application->GetVersionString(version); // an empty version shows as the page's dash
    snippet.ReplaceWithJavaScriptString(L"<%QXVersionString%>", version);
    (void)browser->ExecuteJavaScript(snippet.GetSingleLineText()); // the page reads without its version
    return QXResult::Ok;
}
