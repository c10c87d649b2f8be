#include "app/pages/QXTemplatePageView.h"

#include "app/pages/QXPageStyle.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXEventService.h"
#include "framework/view/QXTemplatePages.h"
#include "framework/view/QXTextTemplate.h"

QXTemplatePageView::QXTemplatePageView(const Options& options) : m_options(options) {}

std::shared_ptr<IQXBrowser> QXTemplatePageView::SelfBrowser() {
    return std::static_pointer_cast<IQXBrowser>(shared_from_this());
}

QXResult QXTemplatePageView::ListenToViews(bool listen) {
    auto self = std::dynamic_pointer_cast<QXTemplatePageView>(shared_from_this());
    std::shared_ptr<IQXEvent> asView = std::static_pointer_cast<EQXView>(self);
    return listen ? AddEventListener<EQXView>(asView) : RemoveEventListener<EQXView>(asView);
}

QXResult QXTemplatePageView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    // Without a platform view every call here fails and Create below says so.
    (void)SetThemePageBackground(*this);
    (void)SetBrowserHandler(std::dynamic_pointer_cast<IQXBrowserHandler>(shared_from_this()));
    (void)ListenToViews(true); // the event service is part of every start-up
    m_style = std::make_shared<QXBrowserViewCommonStyleHelper>(true, m_options.styleBackground);
    (void)m_style->Register(); // the page keeps its look as loaded without the client's events
    return QXBrowserView::Create(viewName, std::move(completion));
}

QXResult QXTemplatePageView::Destroy(QXViewCompletion completion) {
    if (m_style) {
        (void)m_style->Unregister(); // a helper never registered has nothing to remove
        m_style.reset();
    }
    QXResult destroyed = QXBrowserView::Destroy(std::move(completion));
    (void)ListenToViews(false); // as above
    return destroyed;
}

bool QXTemplatePageView::PageFile(const std::wstring& relative, LQXPath& path) const {
    std::shared_ptr<IQXDirectoryService> directories;
    return GetDirectoryService(directories) == QXResult::Ok &&
           directories->GetDirectory(kQXDirTemplates, path, false) == QXResult::Ok &&
           path.Append(m_options.folder) && path.Append(relative);
}

bool QXTemplatePageView::LoadSnippet(const std::wstring& relative, QXTextTemplate& snippet) const {
    LQXPath path;
    return PageFile(relative, path) && snippet.LoadFile(path);
}

QXResult QXTemplatePageView::Reload() {
    return Reload(m_options.page);
}

QXResult QXTemplatePageView::Reload(const std::wstring& file) {
    (void)Navigate(L"about:blank"); // the page's own navigation below tells
    LQXPath page;
    std::wstring url;
    if (!PageFile(file, page) || !page.GetFileURL(url))
        return QXResult::NotAvailable;
    return Navigate(url.c_str());
}

QXResult QXTemplatePageView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (view.get() != static_cast<IQXView*>(this))
        return QXResult::Ok;
    return Reload();
}

QXResult QXTemplatePageView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                                const std::wstring& url) {
    if (url == L"about:blank" || !IsOwnDocument(url))
        return QXResult::Ok;
    // Held while it runs: its scripts may run the page's requests, one of
    // which may leave the page.
    if (auto style = m_style)
        (void)style->OnDocumentComplete(browser, url); // always Ok
    bool localeTexts = true;
    if (QXResult filled = FillPage(browser, localeTexts); filled != QXResult::Ok)
        return filled;
    return localeTexts ? RunLocaleScript(browser, url) : QXResult::Ok;
}

bool QXTemplatePageView::IsOwnDocument(const std::wstring& url) const {
    // An empty URL is the page refreshing itself in place.
    if (url.empty())
        return true;
    // Decided by the file the address names below the templates folder:
    // the folder's text in a query, a fragment or another place of some
    // other address counts for nothing.
    std::wstring relative;
    const std::wstring folder = std::wstring(m_options.folder) + L"/";
    return GetTemplatePagePath(url, relative) && relative.size() > folder.size() &&
           relative.compare(0, folder.size(), folder) == 0;
}

QXResult QXTemplatePageView::FillPage(const std::shared_ptr<IQXBrowser>&, bool&) {
    return QXResult::Ok;
}
