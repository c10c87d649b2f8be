/*
 * Turns what happens in an embedded browser into work for the program. Action links are queued as
 * actions and event links go to OnBrowserEvent, in both cases only while the browser shows a
 * template page. Action links from remote documents come in through OnRemoteActionLink instead,
 * and AcceptsAction decides on both kinds. Title changes become view captions, and RunLocaleScript
 * hands a template page its texts in the current language.
 */
#include "framework/view/QXBrowserHandlerExecuteAction.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/LQXPath.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"
#include "framework/view/QXTemplatePages.h"
#include "framework/view/QXTextTemplate.h"

namespace {

constexpr const wchar_t* kLocaleSnippet = L"Vantile/views/common/js/locale.js";
constexpr const wchar_t* kLocaleJSONPlaceholder = L"<%QXLocaleJSON%>";

} // namespace

QXResult QXBrowserHandlerExecuteAction::OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser,
                                                         const wchar_t* url, bool& cancel) {
    if (!url)
        return QXResult::Ok;
    const std::wstring address(url);
    if (IsActionLink(address)) {
        // Cancelled before any check, so an action link never navigates, even when the document is
        // no template page, the link does not parse or AcceptsAction refuses it.
        cancel = true;
        std::wstring actionText, location;
        // The order matters: `actionText` and `location` must both be filled before AcceptsAction
        // judges them.
        if (IsTemplateDocument(browser) && ParseActionLink(address, actionText) &&
            browser->GetLocationURL(location) == QXResult::Ok && AcceptsAction(location, true, actionText))
            (void)ExecuteActionAsync(actionText.c_str()); // queued; its result is not looked at
    } else if (IsEventLink(address)) {
        cancel = true;
        QXBrowserEvent event;
        if (IsTemplateDocument(browser) && ParseEventLink(address, event))
            (void)OnBrowserEvent(browser, event); // the page's answer is not looked at
    }
    return QXResult::Ok;
}

QXResult QXBrowserHandlerExecuteAction::OnRemoteActionLink(const std::shared_ptr<IQXBrowser>&,
                                                           const std::wstring& document,
                                                           const std::wstring& url) {
    std::wstring actionText;
    if (ParseActionLink(url, actionText) && AcceptsAction(document, false, actionText))
        (void)ExecuteActionAsync(actionText.c_str()); // queued; its result is not looked at
    return QXResult::Ok;
}

// Judges by `ownPage` alone. OnBeforeNavigate passes true and OnRemoteActionLink false, so with
// this answer a remote link queues nothing.
bool QXBrowserHandlerExecuteAction::AcceptsAction(const std::wstring&, bool ownPage, const std::wstring&) {
    return ownPage;
}

QXResult QXBrowserHandlerExecuteAction::OnNavigateComplete(const std::shared_ptr<IQXBrowser>&,
                                                           const std::wstring&) {
    return QXResult::Ok;
}

QXResult QXBrowserHandlerExecuteAction::OnTitleChange(const std::shared_ptr<IQXBrowser>& browser,
                                                      const std::wstring&, const std::wstring& title) {
    // These two titles say nothing about the page, so the caption stays as it was.
    if (title == L"about:blank" || title == L"index.html")
        return QXResult::Ok;
    // The browser handed to a page's handler is the page itself.
    auto view = std::dynamic_pointer_cast<IQXView>(browser);
    // A browser that is not a view has no caption to set, which counts as Ok.
    if (!view)
        return QXResult::Ok;
    std::shared_ptr<IQXViewService> views;
    QXResult result = GetViewService(views);
    if (result != QXResult::Ok)
        return result;
    return views->SetCaption(view, title);
}

QXResult QXBrowserHandlerExecuteAction::OnBrowserEvent(const std::shared_ptr<IQXBrowser>&,
                                                       const QXBrowserEvent&) {
    return QXResult::Ok;
}

// A null browser or one that cannot tell its address counts as no template page, so its links are
// cancelled but not acted on.
bool QXBrowserHandlerExecuteAction::IsTemplateDocument(const std::shared_ptr<IQXBrowser>& browser) {
    std::wstring location;
    return browser && browser->GetLocationURL(location) == QXResult::Ok && IsTemplatePageURL(location);
}

QXResult QXBrowserHandlerExecuteAction::RunLocaleScript(const std::shared_ptr<IQXBrowser>& browser,
                                                        const std::wstring& url) {
    if (!browser)
        return QXResult::NullArgument;
    std::shared_ptr<IQXLocaleService> locale;
    std::wstring language;
    if (GetLocaleService(locale) != QXResult::Ok || locale->GetLanguageCode(language) != QXResult::Ok)
        return QXResult::NotAvailable;

    std::wstring page;
    // An address outside the template pages needs no texts: Ok, and no script runs.
    if (!GetTemplatePagePath(url, page))
        return QXResult::Ok;

    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath texts;
    LQXPath snippet;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirLocales, texts, false) != QXResult::Ok ||
        directories->GetDirectory(kQXDirTemplates, snippet, false) != QXResult::Ok)
        return QXResult::Ok; // GetTemplatePagePath found the templates folder: not reached
    // For language "en" and page "home.html" this gives en/templates/home.json below the locales
    // folder. A page without such a file is left as it is, with Ok.
    if (!texts.Append(language) || !texts.Append(L"templates") || !texts.Append(page) ||
        !texts.ReplaceExtension(L"json") || !texts.Exists())
        return QXResult::Ok;

    QXTextTemplate script;
    // Unlike missing texts, a snippet that cannot be loaded is reported to the caller.
    if (!snippet.Append(kLocaleSnippet) || !script.LoadFile(snippet))
        return QXResult::NotAvailable;
    std::wstring json;
    (void)ReadTemplateTextFile(texts, json); // empty when it cannot be read
    // Must come before GetSingleLineText, so that the script sent to the page carries the texts
    // and not the placeholder.
    script.ReplaceWithJavaScriptString(kLocaleJSONPlaceholder, json);
    (void)browser->ExecuteJavaScript(
        script.GetSingleLineText()); // the page may lack the texts; not looked at
    return QXResult::Ok;
}
