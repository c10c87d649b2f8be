#pragma once

#include "framework/view/IQXBrowser.h"
#include "framework/view/QXBrowserLinks.h"

#include <memory>
#include <string>

// The browser handler that every HTML page mixes in: a page derives from
// QXBrowserView and from this class and sets itself as its own browser
// handler. It turns the page's action links into queued actions, its event
// links into OnBrowserEvent calls and its title into the caption of its
// view. OnDocumentComplete belongs to each page, which runs its own
// snippets and then RunLocaleScript from it.
//
// Links are obeyed only while the browser's top-level document is one of
// the program's own pages (below the templates folder, see
// QXTemplatePages.h): a remote page shown in the same browser (a sign-in
// page, a web site) cannot run actions, unless the page lets that remote
// document run a given action (AcceptsAction). Its links are cancelled all
// the same, so no request for them ever leaves the program.
//
// UI thread only, called by the browser host's event handlers.
class QXBrowserHandlerExecuteAction : public IQXBrowserHandler {
public:
    // An action link (see QXBrowserLinks.h) sets `cancel` and, from one of
    // the program's own pages, queues the action text with
    // ExecuteActionAsync: it runs after this handler has returned, and its
    // result is not looked at. An event link sets `cancel` and, from one of
    // the program's own pages, calls OnBrowserEvent. Any other URL leaves
    // `cancel` as it is. Always Ok.
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>& browser, const wchar_t* url,
                              bool& cancel) override;
    // An action link of a remote document: queued as above when
    // AcceptsAction lets that document run it; otherwise refused. Ok.
    QXResult OnRemoteActionLink(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& document,
                                const std::wstring& url) override;
    // Does nothing; Ok.
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;
    // Makes the title the caption of the browser's view (the view service's
    // SetCaption, whose result it returns), except the titles of a page
    // without a title of its own, "about:blank" and "index.html" (Ok).
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url,
                           const std::wstring& title) override;

    // Gives a page of the templates folder its localised texts. The texts
    // of the page <templates>/P.html are the file
    //     <locales>/<language code>/templates/P.json
    // (its shape: resources/templates/README.md). When that file exists,
    // the snippet "Vantile/views/common/js/locale.js" of the templates folder
    // is run in the page with "<%QXLocaleJSON%>" replaced by the file's text
    // as a script string literal (the empty text when the file cannot be
    // read). Ok when it ran, when `url` is not a page of the templates
    // folder, or when the page has no texts; NullArgument without a browser;
    // NotAvailable without a locale service or when the snippet cannot be
    // loaded. The script's own result is not looked at.
    static QXResult RunLocaleScript(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url);

    // Whether the browser's top-level document is one of the program's own
    // pages, so that its links may act. False without a browser or when the
    // browser cannot tell its location.
    static bool IsTemplateDocument(const std::shared_ptr<IQXBrowser>& browser);

protected:
    // Whether the action text of a link may run: from one of the program's
    // own pages (`ownPage`) every action, from a remote document (its
    // address `document`) none. A page that shows a remote page it trusts
    // for some links overrides it.
    virtual bool AcceptsAction(const std::wstring& document, bool ownPage, const std::wstring& actionText);
    // An event link of the page. Does nothing by default; Ok. A page that
    // takes events overrides it.
    virtual QXResult OnBrowserEvent(const std::shared_ptr<IQXBrowser>& browser, const QXBrowserEvent& event);
};
