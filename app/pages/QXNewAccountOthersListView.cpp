/*
 * Shows the list for following other people, either from an https address held in a preference or,
 * without a usable one, from the program's own subscription page. OnViewShown makes that choice
 * and OnDocumentComplete treats the two kinds of document differently: its own page is filled with
 * the sites, the one from the address only gets the shared style. Actions from the page pass
 * through AcceptsAction, which checks both the action and where the document came from. The
 * address is read from the preference at each of these steps, and origins are compared through
 * HttpsOrigin.
 */
#include "app/pages/QXNewAccountOthersListView.h"

#include "app/pages/QXNewAccountListViews.h"
#include "app/pages/QXViewArguments.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXActionText.h"
#include "framework/view/IQXViewService.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr const wchar_t* kHttps = L"https://";

// "host:port" of an https address, the host in lower case and the port
// always given; false for another scheme, no host or a user part.
bool HttpsOrigin(const std::wstring& url, std::wstring& origin) {
    // An address that is no longer than the scheme has no host; from here on there is at least one
    // character after it.
    if (url.size() <= std::wcslen(kHttps))
        return false;
    std::wstring scheme = url.substr(0, std::wcslen(kHttps));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (scheme != kHttps)
        return false;
    const std::size_t start = scheme.size();
    // The host part ends at the first of these characters. The backslash is among them because
    // browsers read it as a slash in https addresses.
    const std::size_t end = url.find_first_of(L"/?#\\", start);
    std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (authority.empty() || authority.find(L'@') != std::wstring::npos)
        return false;
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    // The last colon is the one before a port, since an IPv6 host has colons of its own: in
    // "[::1]:8443" it is the one after the bracket, while in "[::1]" it lies inside, which the
    // bracket test catches.
    const std::size_t colon = authority.rfind(L':');
    const bool bracketed = authority.back() == L']'; // an IPv6 host without a port
    // Writing the default port out makes equal origins equal as text: "Host" becomes "host:443",
    // the same as "HOST:443". A colon with nothing before or after it is refused.
    if (colon == std::wstring::npos || bracketed)
        authority += L":443";
    else if (colon == 0 || colon + 1 == authority.size())
        return false;
    origin = authority;
    return true;
}

} // namespace

QXResult GetOthersListAddress(std::wstring& address) {
    address.clear();
    std::wstring value, origin;
    // The origin only serves as a test here; the caller gets the address as the preference has it,
    // or an empty text along with False.
    if (GetPreferenceString(QXNewAccountOthersListView::kAddressPreference, value) != QXResult::Ok ||
        !HttpsOrigin(value, origin))
        return QXResult::False;
    address = value;
    return QXResult::Ok;
}

bool IsSameHttpsOrigin(const std::wstring& first, const std::wstring& second) {
    std::wstring a, b;
    // Both have to be https addresses, so two that cannot be read do not count as equal.
    return HttpsOrigin(first, a) && HttpsOrigin(second, b) && a == b;
}

bool IsOthersListAction(const std::wstring& actionText) {
    std::wstring name, arguments;
    if (!ParseActionString(std::wstring_view(actionText), name, arguments))
        return false;
    // Going back takes no arguments; with any it is refused.
    if (name == L"PreviousView")
        return arguments.empty();
    const std::wstring prefix = L"NewAccount|";
    if (name != L"ShowView" || arguments.rfind(prefix, 0) != 0)
        return false;
    QXNewAccountRoute route;
    // Of all the routes below NewAccount only these two are let through, judged by the same
    // routing function that names the pages.
    return RouteNewAccount(arguments.substr(prefix.size()), route) == QXResult::Ok &&
           (route.page == QXNewAccountPage::OthersInput || route.page == QXNewAccountPage::OthersPerson);
}

QXNewAccountOthersListView::QXNewAccountOthersListView()
    : QXTemplatePageView({kFolder, true, L"subscribe-index.html"}) {}

QXResult QXNewAccountOthersListView::GetViewString(std::wstring& viewString) {
    std::wstring name;
    QXResult result = QXBrowserView::GetViewString(name);
    viewString = name + L"(OthersList)";
    return result;
}

QXResult QXNewAccountOthersListView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    std::wstring address;
    // Another view, no view and a missing address all go to the base class, which deals with the
    // program's own page.
    if (!view || view.get() != static_cast<IQXView*>(this) || GetOthersListAddress(address) != QXResult::Ok)
        return QXTemplatePageView::OnViewShown(view);
    (void)Navigate(L"about:blank"); // the page's own navigation below tells
    return Navigate(address.c_str());
}

QXResult QXNewAccountOthersListView::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                                        const std::wstring& url) {
    std::wstring address;
    QXResult result = QXResult::Ok;
    if (url == L"about:blank")
        return QXResult::Ok;
    // Three cases: the own page is completed and filled by the base class, a document from the
    // address's origin gets the style but no site scripts, and any other is left alone, caption
    // included.
    if (IsOwnDocument(url)) {
        result = QXTemplatePageView::OnDocumentComplete(browser, url);
    } else if (GetOthersListAddress(address) == QXResult::Ok && IsSameHttpsOrigin(url, address)) {
        if (StyleHelper())
            (void)StyleHelper()->OnDocumentComplete(browser, url); // always Ok
    } else {
        return QXResult::Ok;
    }
    std::shared_ptr<IQXViewService> views;
    if (GetViewService(views) == QXResult::Ok)
        (void)views->SetCaption(std::dynamic_pointer_cast<IQXView>(shared_from_this()),
                                GetLocalizedString(L"string.QXNewAccountOthersListView.000000")); // Ok
    return result;
}

QXResult QXNewAccountOthersListView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    LQXPath script;
    if (!browser || !PageFile(L"js/addPhotoSiteSubscribe.js", script))
        return QXResult::NotAvailable;
    // The same script and values as the subscription list, so both pages offer the same sites.
    return RunSubscribeListScripts(script, *browser);
}

bool QXNewAccountOthersListView::AcceptsAction(const std::wstring& document, bool ownPage,
                                               const std::wstring& actionText) {
    // Comes first and holds for the program's own page too, so no document can ask for more than
    // going back or the two pages for others.
    if (!IsOthersListAction(actionText))
        return false;
    std::wstring address;
    // The document's origin is compared with the preference as it is now, so after a change a page
    // from the earlier origin is refused.
    return ownPage || (GetOthersListAddress(address) == QXResult::Ok && IsSameHttpsOrigin(document, address));
}
