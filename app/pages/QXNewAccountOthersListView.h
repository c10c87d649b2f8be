#pragma once

#include "app/pages/QXTemplatePageView.h"

#include <string>

// The list of the sites whose people can be followed (view NewAccount with
// "OthersList"). It shows the page at the address held by the preference
// kAddressPreference when that is an https address, a page of a web site
// that lists the sites and links back into the program; otherwise (the
// preference empty, missing or of another form) the program's own list,
// "subscribe-index.html" of "Glimmerbox/views/NewAccount", filled like the
// subscription list.
//
// Only the links that list needs run (IsOthersListAction), and from a web
// site only while its document comes from the address's own origin
// (https, host and port); every other action link of the page is refused.
// A remote page gets the common style and no locale texts. The page is
// loaded afresh each time it comes to the top.
//
// UI thread only. Always made with make_shared.
class QXNewAccountOthersListView final : public QXTemplatePageView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/NewAccount";
    static constexpr const wchar_t* kAddressPreference = L"glimmerBox.newAccount.othersListURL";

    QXNewAccountOthersListView();
    // "NewAccount(OthersList)"; Ok.
    QXResult GetViewString(std::wstring& viewString) override;
    // This page shown: "about:blank", then the remote address or the
    // program's own list; that navigation's result. NullArgument without a
    // view, Ok for another view.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    // "about:blank" and documents of other origins: Ok, nothing done. The
    // program's own list: as every template page. A document of the
    // remote address's origin: the style helper. Then the caption
    // "string.QXNewAccountOthersListView.000000".
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;
    bool AcceptsAction(const std::wstring& document, bool ownPage, const std::wstring& actionText) override;
};

// The remote address of the list: Ok with it when the preference holds an
// https address with a host; False (address empty) otherwise.
QXResult GetOthersListAddress(std::wstring& address);

// Whether two https addresses share their origin: scheme, host (without
// regard to case) and port (443 when none is given). False for anything
// that is no https address, or one with a user part.
bool IsSameHttpsOrigin(const std::wstring& first, const std::wstring& second);

// The action texts the list may run: "PreviousView" (no arguments), and
// "ShowView" of the view NewAccount with a site that has others accounts,
// "Others" and either nothing more or a user id and a name.
bool IsOthersListAction(const std::wstring& actionText);
