/*
 * Shows a message page in a browser view and fills it with texts in the current language. Create
 * registers the view as browser handler and event listener; showing it then loads the page, and
 * the completed document gets a script that carries the JSON texts. Hiding it goes back to
 * about:blank. The flag m_filled links these steps: showing clears it and the first completed page
 * sets it, so a showing fills the page at most once.
 */
#include "app/pages/QXMessageView.h"

#include "app/pages/QXBrowserViewCommonStyleHelper.h"
#include "app/pages/QXMessageTexts.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXTextTemplate.h"

namespace {

constexpr const wchar_t* kLocaleSnippet = L"Vantile/views/common/js/locale.js";

// The browser URL of a file of the templates folder; false without one.
bool TemplateURL(const wchar_t* relative, std::wstring& url) {
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath path;
    // The chain stops at the first failure, so MakeFileURL only runs on a complete path.
    return GetDirectoryService(directories) == QXResult::Ok &&
           directories->GetDirectory(kQXDirTemplates, path, false) == QXResult::Ok && path.Append(relative) &&
           MakeFileURL(path, url);
}

} // namespace

QXMessageView::QXMessageView(std::wstring messageText) : m_messageText(std::move(messageText)) {}

// The object must already be owned by a shared_ptr, since shared_from_this needs one. The colour
// is split from the high byte to the low: 0x102030 is passed as 0x10, 0x20, 0x30.
QXResult QXMessageView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    DebugAssertUiThread("QXMessageView::Create");
    // The page's own background until it has loaded, so that no light flash
    // comes first on a dark theme.
    const std::uint32_t background = GetThemeColor(L"frame.client.background.color");
    (void)SetBackgroundColor(
        static_cast<std::uint8_t>(background >> 16), static_cast<std::uint8_t>(background >> 8),
        static_cast<std::uint8_t>(background)); // Ok, or NotAvailable when Create fails too
    auto self = std::static_pointer_cast<QXMessageView>(shared_from_this());
    (void)SetBrowserHandler(self);         // as the colour
    (void)AddEventListener<EQXView>(self); // always Ok
    m_styleHelper = std::make_shared<QXBrowserViewCommonStyleHelper>(true, true);
    if (!m_styleHelper)
        return QXResult::Failed;
    (void)m_styleHelper->Register(); // without an event service the margin does not follow full screen
    // Runs last, so that the handler, listener and style helper are set up before the base class
    // starts.
    return QXBrowserView::Create(viewName, std::move(completion));
}

QXResult QXMessageView::Destroy(QXViewCompletion completion) {
    DebugAssertUiThread("QXMessageView::Destroy");
    if (m_styleHelper) {
        (void)m_styleHelper->Unregister(); // NotAvailable when it never was registered
        // A null helper makes a second Destroy, or a document completing late, skip it.
        m_styleHelper.reset();
    }
    // The result is held back so that the listener is removed even when the base class fails.
    const QXResult result = QXBrowserView::Destroy(std::move(completion));
    (void)RemoveEventListener<EQXView>(
        std::static_pointer_cast<QXMessageView>(shared_from_this())); // as above
    return result;
}

QXResult QXMessageView::GetToolbar(int, std::shared_ptr<IQXToolbar>&) {
    return QXResult::Ok;
}

bool QXMessageView::IsThisView(const std::shared_ptr<IQXView>& view) const {
    // Compares identity by the address of the IQXView base, which can differ from that of the
    // whole object.
    return view.get() == static_cast<const IQXView*>(this);
}

QXResult QXMessageView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    // Events of other views are no error; they are ignored with Ok.
    if (!IsThisView(view))
        return QXResult::Ok;
    (void)Navigate(L"about:blank"); // the next navigation replaces it either way
    m_filled = false;
    std::wstring url;
    if (!TemplateURL(kPage, url))
        return QXResult::NotAvailable;
    return Navigate(url.c_str());
}

QXResult QXMessageView::OnViewHidden(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (!IsThisView(view))
        return QXResult::Ok;
    return Navigate(L"about:blank");
}

QXResult QXMessageView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                           const std::wstring& url) {
    DebugAssertUiThread("QXMessageView::OnDocumentComplete");
    // The blank page must not set the flag, or the real page after it would stay unfilled.
    if (url == L"about:blank" || m_filled)
        return QXResult::Ok;
    if (m_styleHelper)
        (void)m_styleHelper->OnDocumentComplete(browser, url); // always Ok
    // Set before the steps that can fail, so a failed fill is not tried again until the next
    // showing.
    m_filled = true;

    std::shared_ptr<IQXLocaleService> locale;
    std::wstring language = L"en";
    // Without a service the initial "en" stands; a failed call restores it, whatever was left in
    // `language`.
    if (GetLocaleService(locale) == QXResult::Ok && locale->GetLanguageCode(language) != QXResult::Ok)
        language = L"en";
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath snippetPath;
    QXTextTemplate snippet;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirTemplates, snippetPath, false) != QXResult::Ok ||
        !snippetPath.Append(kLocaleSnippet) || !snippet.LoadFile(snippetPath))
        return QXResult::NotAvailable;

    LQXPath texts;
    std::wstring json;
    // A language without a usable file does not fall back to the "en" file.
    if (!FindMessageTextsFile(m_messageText, language, texts) || !ReadMessageTexts(texts, json))
        return QXResult::Ok; // the page keeps its own wording
    snippet.ReplaceWithJavaScriptString(L"<%QXLocaleJSON%>", json);
    if (browser)
        (void)browser->ExecuteJavaScript(
            snippet.GetSingleLineText()); // a page gone meanwhile: nothing to fill
    return QXResult::Ok;
}
