#pragma once

#include "app/pages/QXTemplatePageView.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IQXPhotoAccount;
class IQXPhotoSiteOthersAccountDetail;
class QXTextTemplate;

// The page on which another person's public photos are followed (view
// NewAccount with "<site>|Others", or "<site>|Others|<user id>|<user
// name>" for a person already chosen), in the folder
// "Glimmerbox/views/NewAccountOthers". Its step is fixed when it is first
// shown, by what the site's others site offers:
//
//   1  a person named by address or id   input-account-url.html
//      js/setPhotoAccounts-InputAccountUrl.js
//   2  one of the user's friends         select-accounts-list.html
//      js/setPhotoAccounts-SelectAccountsList.js
//   3  the person of the view arguments  with-account-uid.html
//      js/setPhotoAccounts-WithAccountUID.js, or js/confirm.js while the
//      user has no own account of the site
//
// Every completed document of the page runs the step's snippet (filled by
// the functions below) and then the page's locale texts. The page's links
// add the account with "CreatePhotoAccountOthers(<site>|<person>|<own
// account>)" and go back with "PreviousView".
//
// UI thread only. Always made with make_shared.
class QXNewAccountOthersView final : public QXTemplatePageView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/NewAccountOthers";

    // Step 0: the step follows from the site when the page is shown.
    QXNewAccountOthersView(std::wstring site, std::wstring siteDisplayName);
    // Step 3: the person `userId`, `userName`.
    QXNewAccountOthersView(std::wstring site, std::wstring siteDisplayName, std::wstring userId,
                           std::wstring userName);

    // The view name, "(Others|", the site, ")"; Ok.
    QXResult GetViewString(std::wstring& viewString) override;
    // This page shown: a fresh others site of the site, the step fixed on
    // the first showing, then "about:blank" and the step's page; that
    // navigation's result. False when the site or its others site is
    // missing or no step applies. NullArgument without a view, Ok for
    // another view.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;

    int GetStep() const { return m_step; }

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;

private:
    std::wstring m_site;
    std::wstring m_siteDisplayName;
    std::wstring m_userId;
    std::wstring m_userName;
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> m_others;
    int m_step;
};

// The own accounts as list entries of a snippet: one
// { 'uid' : "<unique name>" , 'dsp' : "<display name>" } each (the names as
// script string literals), joined by ',' without blanks or brackets.
std::wstring OwnAccountEntries(const std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts);

// How long the look-ups of people that one fill of step 2, or one adding of
// a person, makes on the UI thread may take together: a request still
// running then is ended (with QXAbortScope and LookUpDeadline) and counts as
// failed. Each request is also bounded by the HTTP client's own timeouts,
// and each list by its site's page limit.
inline constexpr std::chrono::seconds kQXPeopleLookUpBudget{20};

// An abort predicate that answers true from `budget` after this call on.
std::function<bool()> LookUpDeadline(std::chrono::milliseconds budget);

// Step 1: <%QXPhotoSiteName%>, <%QXPhotoSiteDisplayName%>,
// <%QXUIDDisplayName%>, <%QXUIDDescription%> and <%QXAddAccountJSON%> (the
// own accounts). False when the own accounts cannot be read.
QXResult FillInputAccountUrlScript(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                                   const std::wstring& siteDisplayName, QXTextTemplate& snippet);
// Step 2: as step 1, with each own account's entry holding its friends,
// 'friends' : [ entries ]; an own account whose friends cannot be read is
// left out, and <%QXOwnAccountCount%> counts them all. NotAvailable when the
// others site has no friend lists.
QXResult FillSelectAccountsListScript(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                                      const std::wstring& siteDisplayName, QXTextTemplate& snippet,
                                      std::chrono::milliseconds budget = kQXPeopleLookUpBudget);
// Step 3: <%QXPhotoSiteName%>, <%QXPhotoSiteDisplayName%>,
// <%QXAddAccountJSON%>, <%QXOthersAccountUID%> and
// <%QXOthersAccountDisplayName%>. Without an own account of the site the
// snippet becomes `confirm` with <%QXConfirmTitle%>,
// <%QXConfirmDescription%> (each with the site's display name) and
// <%QXConfirmGoBack%>; NotAvailable when that cannot be read. False when
// the own accounts cannot be read.
QXResult FillWithAccountUidScript(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                                  const std::wstring& siteDisplayName, const std::wstring& userId,
                                  const std::wstring& userName, const LQXPath& confirm,
                                  QXTextTemplate& snippet);
