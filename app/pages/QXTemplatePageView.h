#pragma once

#include "app/pages/QXBrowserViewCommonStyleHelper.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXListeners.h"
#include "framework/view/QXBrowserHandlerExecuteAction.h"
#include "framework/view/QXBrowserView.h"

#include <cstdint>
#include <memory>
#include <string>

class QXTextTemplate;

// What the simple pages of the program share: the page is a file
// ("index.html") of its folder below the templates folder, loaded afresh
// ("about:blank" first) every time the page comes to the top; at every
// completed document the common style helper runs, then the page's own
// snippets (FillPage), then, when those answered Ok, the page's locale texts.
// Its action links run through QXBrowserHandlerExecuteAction.
//
// UI thread only. Always made with make_shared.
class QXTemplatePageView : public QXBrowserView, public QXBrowserHandlerExecuteAction, public EQXView {
public:
    struct Options {
        const wchar_t* folder;               // below the templates folder, "Glimmerbox/views/Setting"
        bool styleBackground = true;         // the style helper's background part
        const wchar_t* page = L"index.html"; // the page's file in its folder
    };
    explicit QXTemplatePageView(const Options& options);

    // IQXView: sets the browser's background and handler, listens to view
    // events, makes and registers the style helper, then creates the browser.
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    // Unregisters and drops the style helper, destroys the platform view
    // (NotAvailable without one), stops listening; the platform view's result.
    QXResult Destroy(QXViewCompletion completion) override;

    // IQXBrowserHandler
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    // "about:blank", or a document outside the page's folder: Ok, nothing
    // done. Otherwise the style helper, FillPage
    // and, when that answered Ok and wants them, RunLocaleScript; the first
    // result that is not Ok.
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

    // EQXView: this page shown reloads it; NullArgument without a view, Ok
    // for another view.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewHidden(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    // The file `relative` of the page's folder; false without a directory
    // service or templates folder.
    bool PageFile(const std::wstring& relative, LQXPath& path) const;
    // Loads the snippet `relative` of the page's folder; false when it
    // cannot be read.
    bool LoadSnippet(const std::wstring& relative, QXTextTemplate& snippet) const;

protected:
    // Runs the page's own snippets after a completed document; Ok lets the
    // locale texts follow unless `localeTexts` was cleared (it comes set).
    // Ok by default.
    virtual QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts);
    // Navigates to "about:blank" and then to the page (or to the file `page`
    // of the page's folder); that navigation's result (NotAvailable when the
    // file cannot be named).
    QXResult Reload();
    QXResult Reload(const std::wstring& page);
    // The style helper while the page lives (after Create); empty otherwise.
    const std::shared_ptr<QXBrowserViewCommonStyleHelper>& StyleHelper() const { return m_style; }
    // Whether `url` is a document of the page's folder (or the page
    // refreshing itself in place, an empty URL).
    bool IsOwnDocument(const std::wstring& url) const;
    // The page as the browser it is.
    std::shared_ptr<IQXBrowser> SelfBrowser();

private:
    QXResult ListenToViews(bool listen);

    Options m_options;
    std::shared_ptr<QXBrowserViewCommonStyleHelper> m_style;
};
