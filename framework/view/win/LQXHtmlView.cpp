#include "framework/view/win/LQXHtmlView.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXBrowser.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXTemplatePages.h"

#include "platform/WebContextMenuFilter.h"

#include <glib.h>

namespace {

bool IsScriptUrl(const std::string& uri) {
    return uri.rfind("javascript:", 0) == 0;
}

gboolean ReleaseWindow(gpointer data) {
    delete static_cast<std::shared_ptr<LQXHtmlView>*>(data);
    return G_SOURCE_REMOVE;
}

platform::WebViewOptions PageOptions() {
    platform::WebViewOptions options;
    options.programLinkPrefixes = {ToUTF8(kQXActionLinkPrefix), ToUTF8(kQXEventLinkPrefix)};
    return options;
}

} // namespace

std::string ProgramPageMenuLabel(WebKitContextMenuAction action) {
    const wchar_t* key = nullptr;
    switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        key = L"string.QXBrowserContextMenu.000000";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        key = L"string.QXBrowserContextMenu.000001";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        key = L"string.QXBrowserContextMenu.000002";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        key = L"string.QXBrowserContextMenu.000003";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        key = L"string.QXBrowserContextMenu.000004";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        key = L"string.QXBrowserContextMenu.000005";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
        key = L"string.QXBrowserContextMenu.000006";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        key = L"string.QXBrowserContextMenu.000007";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        key = L"string.QXBrowserContextMenu.000008";
        break;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        key = L"string.QXBrowserContextMenu.000009";
        break;
    default:
        return {};
    }
    return ToUTF8(GetLocalizedString(key));
}

LQXHtmlView::Use::~Use() {
    if (m_window && m_window.use_count() == 1)
        g_idle_add(ReleaseWindow, new std::shared_ptr<LQXHtmlView>(std::move(m_window)));
}

LQXHtmlView::LQXHtmlView() : m_view(PageOptions()) {
    m_box.SetContent(m_view.Widget());
    m_view.SetProgramLink(
        [this](const std::string& link, const std::string& document) { OnProgramLink(link, document); });
    m_view.SetBeforeNavigate([this](const std::string& uri) { return OnBeforeNavigate(uri); });
    m_view.SetNavigateComplete([this](const std::string& uri) { OnNavigateComplete(uri); });
    m_view.SetDocumentComplete([this](const std::string& uri) { OnDocumentComplete(uri); });
    m_view.SetTitleChanged([this](const std::string& title) { OnTitleChange(title); });
    m_view.SetLoadFailed(
        [this](const std::string& uri, platform::LoadFailure why) { return OnLoadFailed(uri, why); });
    // The program's own pages offer only what keeps the user on them, in
    // the program's words.
    m_view.SetContextMenuHandler([this](WebKitContextMenu* menu) {
        if (IsTemplatePageURL(ToWide(m_view.DocumentUri())))
            platform::FilterProgramPageContextMenu(menu, &ProgramPageMenuLabel);
    });
}

LQXHtmlView::~LQXHtmlView() = default;

void LQXHtmlView::SetBrowserHandler(std::weak_ptr<IQXBrowser> owner,
                                    std::shared_ptr<IQXBrowserHandler> handler) {
    m_owner = std::move(owner);
    m_handler = std::move(handler);
}

void LQXHtmlView::CreateColorCover(std::uint32_t color) {
    m_box.CreateCover(static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
                      static_cast<std::uint8_t>((color >> 16) & 0xFF));
}

void LQXHtmlView::FocusBodyNowOrWhenComplete() {
    if (!m_view.FocusDocumentBody())
        m_focusPending = true;
}

bool LQXHtmlView::Receivers(std::shared_ptr<IQXBrowser>& owner,
                            std::shared_ptr<IQXBrowserHandler>& handler) const {
    if (!m_handler)
        return false;
    owner = m_owner.lock();
    if (!owner)
        return false;
    // A copy: the handler may replace itself while it runs.
    handler = m_handler;
    return true;
}

bool LQXHtmlView::OnBeforeNavigate(const std::string& uri) {
    Use use(weak_from_this().lock());
    m_focusPending = false;
    std::wstring url = ToWide(uri);
    // A program link that arrives as a navigation comes from a frame, a new
    // window or a script, never from the channel of the page's own links:
    // it goes nowhere and acts on nothing.
    if (IsActionLink(url) || IsEventLink(url))
        return true;
    std::shared_ptr<IQXBrowser> owner;
    std::shared_ptr<IQXBrowserHandler> handler;
    if (Receivers(owner, handler)) {
        bool cancel = false;
        (void)handler->OnBeforeNavigate(owner, url.c_str(), cancel);
        if (cancel)
            return true;
    }
    if (!IsScriptUrl(uri)) {
        m_documentReported = false;
        m_box.ShowCover();
    }
    return false;
}

void LQXHtmlView::OnProgramLink(const std::string& link, const std::string& document) {
    Use use(weak_from_this().lock());
    const std::wstring url = ToWide(link);
    const std::wstring sender = ToWide(document);
    std::shared_ptr<IQXBrowser> owner;
    std::shared_ptr<IQXBrowserHandler> handler;
    // The document that sent the link must be a page of the program, and so
    // must the document shown now: a message still on its way from a page
    // that has since been replaced is dropped.
    if ((IsActionLink(url) || IsEventLink(url)) && IsTemplatePageURL(sender) &&
        IsTemplatePageURL(ToWide(m_view.DocumentUri()))) {
        if (Receivers(owner, handler)) {
            bool cancel = false;
            (void)handler->OnBeforeNavigate(owner, url.c_str(), cancel); // the link went nowhere either way
        }
        return;
    }
    // An action link of a remote document goes to the handler as such, and
    // only while that very document is still the one shown: the handler
    // decides by the sender's address, never by where the browser is going.
    if (IsActionLink(url) && !IsTemplatePageURL(sender) && !sender.empty() &&
        document == m_view.DocumentUri() && Receivers(owner, handler))
        (void)handler->OnRemoteActionLink(owner, sender, url); // the link went nowhere either way
}

void LQXHtmlView::OnNavigateComplete(const std::string& uri) {
    Use use(weak_from_this().lock());
    if (!IsScriptUrl(uri)) {
        // Each document that commits is reported complete once, even when
        // the next navigation was already decided before it finished (a page
        // loaded again right after its first load): the one that replaces it
        // has not been reported yet.
        m_documentReported = false;
        m_box.ShowCover();
    }
    std::shared_ptr<IQXBrowser> owner;
    std::shared_ptr<IQXBrowserHandler> handler;
    if (Receivers(owner, handler))
        (void)handler->OnNavigateComplete(owner, ToWide(uri));
}

void LQXHtmlView::OnDocumentComplete(const std::string& uri) {
    Use use(weak_from_this().lock());
    if (m_box.HasCover() && uri != "about:blank")
        m_box.DestroyCover();
    if (m_focusPending && m_view.FocusDocumentBody())
        m_focusPending = false;
    std::shared_ptr<IQXBrowser> owner;
    std::shared_ptr<IQXBrowserHandler> handler;
    if (!m_documentReported && Receivers(owner, handler)) {
        m_documentReported = true;
        (void)handler->OnDocumentComplete(owner, ToWide(uri));
    }
}

void LQXHtmlView::OnTitleChange(const std::string& title) {
    Use use(weak_from_this().lock());
    std::shared_ptr<IQXBrowser> owner;
    std::shared_ptr<IQXBrowserHandler> handler;
    if (Receivers(owner, handler))
        (void)handler->OnTitleChange(owner, ToWide(m_view.Uri()), ToWide(title));
}

bool LQXHtmlView::ReportNavigateError(const std::wstring& url, QXNavigateError error) {
    Use use(weak_from_this().lock());
    std::shared_ptr<IQXBrowser> owner;
    std::shared_ptr<IQXBrowserHandler> handler;
    bool shown = false;
    if (Receivers(owner, handler))
        (void)handler->OnNavigateError(owner, url, error, shown);
    return shown;
}

bool LQXHtmlView::OnLoadFailed(const std::string& uri, platform::LoadFailure why) {
    QXNavigateError error = QXNavigateError::Other;
    switch (why) {
    case platform::LoadFailure::Unreachable:
        error = QXNavigateError::Unreachable;
        break;
    case platform::LoadFailure::TimedOut:
        error = QXNavigateError::TimedOut;
        break;
    case platform::LoadFailure::Certificate:
        error = QXNavigateError::Certificate;
        break;
    case platform::LoadFailure::Other:
        break;
    }
    const bool shown = ReportNavigateError(ToWide(uri), error);
    // The document the handler shows instead has its own events.
    return shown;
}
