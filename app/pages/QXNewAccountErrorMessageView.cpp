/*
 * Adds a site's display name to the message page. For each completed document other than
 * about:blank the base class puts the texts in first, then a script template receives the name as
 * a string literal and runs in the browser.
 */
#include "app/pages/QXNewAccountErrorMessageView.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/QXTextTemplate.h"

QXNewAccountErrorMessageView::QXNewAccountErrorMessageView(std::wstring siteDisplayName)
    : QXMessageView(kMessageTexts), m_siteDisplayName(std::move(siteDisplayName)) {}

QXResult QXNewAccountErrorMessageView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                                          const std::wstring& url) {
    DebugAssertUiThread("QXNewAccountErrorMessageView::OnDocumentComplete");
    if (url == L"about:blank")
        return QXResult::Ok;
    // Kept until the end, so that the name goes in even when the base class reports a failure; an
    // unreadable snippet replaces this result with NotAvailable.
    const QXResult filled = QXMessageView::OnDocumentComplete(browser, url);
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath path;
    QXTextTemplate snippet;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirTemplates, path, false) != QXResult::Ok || !path.Append(kSnippet) ||
        !snippet.LoadFile(path))
        return QXResult::NotAvailable;
    snippet.ReplaceWithJavaScriptString(L"<%SiteName%>", m_siteDisplayName);
    if (browser)
        (void)browser->ExecuteJavaScript(snippet.GetSingleLineText()); // a page gone meanwhile shows nothing
    return filled;
}
