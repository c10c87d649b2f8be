/*
 * Drives the page for following another person's photos: it picks one of three steps, shows that
 * step's HTML page and runs a script filled with the user's own accounts there. OnViewShown
 * creates the others site, settles the step and starts the navigation; FillPage later uses both to
 * load, fill and execute the step's snippet. It therefore depends on m_others and m_step having
 * been set by a showing. The free fill functions hold no state of their own and work on the
 * snippet passed in, which is to be run only when they return Ok.
 */
#include "app/pages/QXNewAccountOthersView.h"

#include "app/accounts/QXPhotoSiteOthers.h"
#include "app/pages/QXHomeScripts.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXAbortScope.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXTextTemplate.h"

namespace {

// Both names are relative: the page goes to Reload, the script to LoadSnippet.
struct Step {
    const wchar_t* page;
    const wchar_t* script;
};

// Steps count from 1 and the table from 0, so step 3 reads steps[2]. Step 0, meaning not yet
// decided, gives null, which callers must test for. The table is static, so the returned pointer
// stays valid.
const Step* StepFiles(int step) {
    static const Step steps[] = {
        {L"input-account-url.html", L"js/setPhotoAccounts-InputAccountUrl.js"},
        {L"select-accounts-list.html", L"js/setPhotoAccounts-SelectAccountsList.js"},
        {L"with-account-uid.html", L"js/setPhotoAccounts-WithAccountUID.js"},
    };
    return step >= 1 && step <= 3 ? &steps[step - 1] : nullptr;
}

// Builds one object of the account list. The id and name become script literals here, but `more`
// is inserted as it stands, so it must already be script text beginning with its own comma. Id 7,
// name Ann and more " , 'friends' : []" give { 'uid' : "7" , 'dsp' : "Ann" , 'friends' : [] }.
std::wstring Entry(const std::wstring& id, const std::wstring& name, const std::wstring& more = L"") {
    return L"{ 'uid' : " + ScriptStringLiteral(id) + L" , 'dsp' : " + ScriptStringLiteral(name) + more +
           L" }";
}

// The placeholders that steps 1 and 2 share, the own accounts aside; the
// own accounts, or False when they cannot be read.
QXResult FillSiteTexts(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                       const std::wstring& siteDisplayName, QXTextTemplate& snippet,
                       std::vector<std::shared_ptr<IQXPhotoAccount>>& own) {
    snippet.ReplaceWithJavaScriptString(L"<%QXPhotoSiteName%>", site);
    snippet.ReplaceWithJavaScriptString(L"<%QXPhotoSiteDisplayName%>", siteDisplayName);
    std::wstring label, description;
    (void)others.GetUIDTexts(label, description); // always Ok
    snippet.ReplaceWithJavaScriptString(L"<%QXUIDDisplayName%>", label);
    snippet.ReplaceWithJavaScriptString(L"<%QXUIDDescription%>", description);
    // Any failure becomes False. The site texts are already replaced by then, so the snippet is
    // left partly filled.
    return others.GetOwnAccounts(own) == QXResult::Ok ? QXResult::Ok : QXResult::False;
}

} // namespace

// The end time is computed once and captured by value, so the predicate can outlive this call and
// later calls do not extend it. The steady clock keeps it unaffected by changes of the system
// time. A budget of zero is used up at the first question.
std::function<bool()> LookUpDeadline(std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    return [deadline] { return std::chrono::steady_clock::now() >= deadline; };
}

std::wstring OwnAccountEntries(const std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) {
    std::wstring entries;
    for (const auto& account : accounts) {
        std::wstring id, name;
        (void)account->GetUniqueName(id);    // always Ok
        (void)account->GetDisplayName(name); // as above
        // Entry never returns an empty text, so empty `entries` reliably marks the first account,
        // which gets no comma.
        entries += (entries.empty() ? L"" : L",") + Entry(id, name);
    }
    return entries;
}

QXResult FillInputAccountUrlScript(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                                   const std::wstring& siteDisplayName, QXTextTemplate& snippet) {
    std::vector<std::shared_ptr<IQXPhotoAccount>> own;
    if (FillSiteTexts(others, site, siteDisplayName, snippet, own) != QXResult::Ok)
        return QXResult::False;
    // The entries are already script text with their names as literals, so they go in with plain
    // Replace; quoting them again would turn the list into one string.
    snippet.Replace(L"<%QXAddAccountJSON%>", OwnAccountEntries(own));
    return QXResult::Ok;
}

QXResult FillSelectAccountsListScript(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                                      const std::wstring& siteDisplayName, QXTextTemplate& snippet,
                                      std::chrono::milliseconds budget) {
    std::vector<std::shared_ptr<IQXPhotoAccount>> own;
    if (FillSiteTexts(others, site, siteDisplayName, snippet, own) != QXResult::Ok)
        return QXResult::False;
    // The same cast by which OnViewShown chooses step 2. It is tested again because the others
    // site is made anew at each showing while the step stays.
    auto* lists = dynamic_cast<IQXPhotoSiteOthersSelectAccountsList*>(&others);
    if (!lists)
        return QXResult::NotAvailable;
    // The look-ups run on the UI thread: each request is bounded by the
    // client's own timeouts, each account by the site's page limit, and all
    // of them together by the budget.
    QXAbortScope bounded(LookUpDeadline(budget));
    std::wstring entries;
    for (const auto& account : own) {
        std::wstring id, name;
        (void)account->GetUniqueName(id);    // always Ok
        (void)account->GetDisplayName(name); // as above
        std::vector<std::pair<std::wstring, std::wstring>> friends;
        // Once the budget is spent, the remaining accounts are skipped without starting a request.
        // A failed look-up drops only its own account, whereas a successful one without friends
        // still gives an entry with an empty list.
        if (QXAbortScope::IsAbortRequested() || lists->GetFriends(id, friends) != QXResult::Ok)
            continue;
        std::wstring inner;
        for (const auto& [friendId, friendName] : friends)
            inner += (inner.empty() ? L"" : L",") + Entry(friendId, friendName);
        entries += (entries.empty() ? L"" : L",") + Entry(id, name, L" , 'friends' : [" + inner + L"]");
    }
    snippet.Replace(L"<%QXAddAccountJSON%>", entries);
    // Counts the skipped accounts too: with three own accounts and one failed look-up, the list
    // has two entries and this is 3, so the script can tell the difference.
    snippet.ReplaceInteger(L"<%QXOwnAccountCount%>", static_cast<int>(own.size()));
    return QXResult::Ok;
}

QXResult FillWithAccountUidScript(IQXPhotoSiteOthersAccountDetail& others, const std::wstring& site,
                                  const std::wstring& siteDisplayName, const std::wstring& userId,
                                  const std::wstring& userName, const LQXPath& confirm,
                                  QXTextTemplate& snippet) {
    std::vector<std::shared_ptr<IQXPhotoAccount>> own;
    if (others.GetOwnAccounts(own) != QXResult::Ok)
        return QXResult::False;
    // Without an own account the confirm script replaces the text in the same snippet object, so
    // the caller executes whichever script it ends up with and needs no case of its own.
    if (own.empty()) {
        if (!snippet.LoadFile(confirm))
            return QXResult::NotAvailable;
        snippet.ReplaceWithJavaScriptString(
            L"<%QXConfirmTitle%>",
            FormatWithOneArgument(GetLocalizedString(L"string.QXNewAccountOthersView.000000"),
                                  siteDisplayName));
        snippet.ReplaceWithJavaScriptString(
            L"<%QXConfirmDescription%>",
            FormatWithOneArgument(GetLocalizedString(L"string.QXNewAccountOthersView.000001"),
                                  siteDisplayName));
        snippet.ReplaceWithJavaScriptString(L"<%QXConfirmGoBack%>",
                                            GetLocalizedString(L"string.QXNewAccountOthersView.000002"));
        return QXResult::Ok;
    }
    snippet.Replace(L"<%QXAddAccountJSON%>", OwnAccountEntries(own));
    snippet.ReplaceWithJavaScriptString(L"<%QXOthersAccountUID%>", userId);
    snippet.ReplaceWithJavaScriptString(L"<%QXPhotoSiteName%>", site);
    snippet.ReplaceWithJavaScriptString(L"<%QXPhotoSiteDisplayName%>", siteDisplayName);
    snippet.ReplaceWithJavaScriptString(L"<%QXOthersAccountDisplayName%>", userName);
    return QXResult::Ok;
}

QXNewAccountOthersView::QXNewAccountOthersView(std::wstring site, std::wstring siteDisplayName)
    : QXTemplatePageView({kFolder, true}), m_site(std::move(site)),
      m_siteDisplayName(std::move(siteDisplayName)), m_step(0) {}

// Starting at step 3 makes OnViewShown skip its choice by site, so the given person is kept.
QXNewAccountOthersView::QXNewAccountOthersView(std::wstring site, std::wstring siteDisplayName,
                                               std::wstring userId, std::wstring userName)
    : QXTemplatePageView({kFolder, true}), m_site(std::move(site)),
      m_siteDisplayName(std::move(siteDisplayName)), m_userId(std::move(userId)),
      m_userName(std::move(userName)), m_step(3) {}

QXResult QXNewAccountOthersView::GetViewString(std::wstring& viewString) {
    std::wstring name;
    QXResult result = QXBrowserView::GetViewString(name);
    // The person of step 3 is not part of the text: site Mixi gives "(Others|Mixi)" after the name
    // either way.
    viewString = name + L"(Others|" + m_site + L")";
    return result;
}

QXResult QXNewAccountOthersView::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    if (view.get() != static_cast<IQXView*>(this))
        return QXResult::Ok;
    std::shared_ptr<IQXPhotoService> photos;
    std::shared_ptr<IQXPhotoSite> site;
    if (GetPhotoService(photos) != QXResult::Ok || photos->FindSite(m_site, site) != QXResult::Ok || !site)
        return QXResult::False;
    // Dropped first, so that a failed creation does not leave the others site of an earlier
    // showing for FillPage.
    m_others.reset();
    if (site->CreateOthersSite(m_others) != QXResult::Ok || !m_others)
        return QXResult::False;
    // Decided only while the step is still 0. A site offering both interfaces ends at step 2, as
    // the second test overrides the first; one offering neither stays at 0 and gets no page.
    if (m_step == 0) {
        if (dynamic_cast<IQXPhotoSiteOthersInputAccountURL*>(m_others.get()))
            m_step = 1;
        if (dynamic_cast<IQXPhotoSiteOthersSelectAccountsList*>(m_others.get()))
            m_step = 2;
    }
    const Step* files = StepFiles(m_step);
    return files ? Reload(files->page) : QXResult::False;
}

// The flag for the locale texts is left as the caller set it.
QXResult QXNewAccountOthersView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    const Step* files = StepFiles(m_step);
    if (!files || !m_others || !browser)
        return QXResult::False;
    QXTextTemplate snippet;
    if (!LoadSnippet(files->script, snippet))
        return QXResult::NotAvailable;
    QXResult filled = QXResult::False;
    switch (m_step) {
    case 1:
        filled = FillInputAccountUrlScript(*m_others, m_site, m_siteDisplayName, snippet);
        break;
    case 2:
        filled = FillSelectAccountsListScript(*m_others, m_site, m_siteDisplayName, snippet);
        break;
    // Only step 3 arrives here, since StepFiles has already turned away everything outside 1 to 3.
    // The confirm path is resolved beforehand because only the fill function finds out whether it
    // is needed.
    default: {
        LQXPath confirm;
        filled = PageFile(L"js/confirm.js", confirm)
                     ? FillWithAccountUidScript(*m_others, m_site, m_siteDisplayName, m_userId, m_userName,
                                                confirm, snippet)
                     : QXResult::NotAvailable;
        break;
    }
    }
    // Returning here keeps a snippet with unfilled placeholders from reaching the page.
    if (filled != QXResult::Ok)
        return filled;
    return browser->ExecuteJavaScript(snippet.GetSingleLineText());
}
