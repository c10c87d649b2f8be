#pragma once

#include "app/pages/QXBrowserViewCommonStyleHelper.h"
#include "framework/core/IQXUpdateService.h"
#include "framework/core/QXListeners.h"
#include "framework/view/QXBrowserHandlerExecuteAction.h"
#include "framework/view/QXBrowserView.h"

#include <memory>
#include <string>

class LQXPath;
class QXTextTemplate;

// The home page: one tile per linked account (its picture, its name and its
// site's name), the offer to add an account when there is none, and the
// notice of a newer release. In edit mode ("ShowView(Home|Edit)") each tile
// offers to clear the account's cached photos or to remove the account, and
// the page to clear every cache, each behind a dialog that asks first.
//
// The page is "Glimmerbox/views/Home/index.html" of the templates folder,
// loaded anew each time the page comes to the top of the view stack and
// filled once per load by the snippets of its "js" folder. Every text that
// is not the program's own reaches it escaped (QXHomeScripts.h).
//
// UI thread only. Made by the Home view builder, always shared.
class QXHomeView final : public QXBrowserView,
                         public QXBrowserHandlerExecuteAction,
                         public IQXUpdateHandler,
                         public EQXView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/Home";

    explicit QXHomeView(bool editMode);

    // IQXView
    // Failed when the style helper cannot be made.
    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override;
    // NotAvailable when the page never had its window.
    QXResult Destroy(QXViewCompletion completion) override;
    // Toolbar 0 of the normal page: add an account, and edit the accounts
    // when there is one. The others, and every toolbar in edit mode, empty.
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) override;

    // IQXBrowserHandler: fills the page at its first completed document.
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

    // IQXUpdateHandler: shows the notice when a newer release exists and
    // this page is the active view. Ok.
    QXResult OnUpdateChecked(bool updateAvailable) override;

    // EQXView: the page reloads when it is shown and goes blank when hidden.
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewHidden(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    bool IsEditMode() const { return m_editMode; }

private:
    std::shared_ptr<QXHomeView> Self();
    bool IsThisView(const std::shared_ptr<IQXView>& view) const;
    // The account list; NotAvailable when a snippet cannot be read.
    QXResult AddAccounts();
    // Runs a snippet of the page's "js" folder after `fill`; NotAvailable
    // when it cannot be read, else the script's result.
    template <typename Fill> QXResult RunSnippet(const wchar_t* name, Fill&& fill);

    const bool m_editMode;
    bool m_filled = false;
    std::shared_ptr<QXBrowserViewCommonStyleHelper> m_style;
};

// The file of the home page's folder at `relative` ("index.html",
// "js/addPhotoAccounts.js"); false without a templates folder.
bool GetHomePageFile(const wchar_t* relative, LQXPath& path);
