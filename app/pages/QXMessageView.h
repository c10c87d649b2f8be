#pragma once

#include "framework/core/QXListeners.h"
#include "framework/view/QXBrowserHandlerExecuteAction.h"
#include "framework/view/QXBrowserView.h"

#include <memory>
#include <string>

class QXBrowserViewCommonStyleHelper;

// A page that shows a message whose texts the caller names: the view
// "Message" with the path of a locale file below the language's "templates"
// folder as its whole argument text (QXMessageTexts.h). The page is
// "Glimmerbox/views/Message/index.html"; each time it is shown it loads
// again, and once its document has completed it puts the named file's texts
// in (through the shared locale snippet, which receives them as a string and
// reads them as JSON: they never run as script). A file that is missing,
// lies outside the locale folder or is not page texts leaves the page's own
// wording.
//
// Always held through a shared pointer. UI thread.
class QXMessageView : public QXBrowserView, public QXBrowserHandlerExecuteAction, public EQXView {
public:
    explicit QXMessageView(std::wstring messageText);

    // Sets the theme's background colour and the page as its own browser
    // handler, starts listening to the view events and makes and registers
    // the style helper (Failed without one), then QXBrowserView::Create.
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    // Drops the style helper and the listener; the platform view's result.
    QXResult Destroy(QXViewCompletion completion) override;
    // The page has no toolbar; Ok.
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override;

    // Fills the page once per load: Ok for "about:blank" and after the first
    // completion; NotAvailable when the locale snippet cannot be read; Ok
    // otherwise, with or without texts.
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

    // Loads the page again when this page is shown, blanks it when it is
    // hidden; NullArgument for no view, Ok for another view, else the
    // result of the navigation.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    static constexpr const wchar_t* kPage = L"Glimmerbox/views/Message/index.html";

protected:
    const std::wstring& GetMessageText() const { return m_messageText; }

private:
    bool IsThisView(const std::shared_ptr<IQXView>& view) const;

    const std::wstring m_messageText;
    bool m_filled = false;
    std::shared_ptr<QXBrowserViewCommonStyleHelper> m_styleHelper;
};
