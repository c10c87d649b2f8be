/*
 * Fills the two lists of photo sites by running one script per site in the page. FillPage picks
 * the script file for its list and passes it to one of the two Run functions. Both hand
 * ForEachSite a function that puts one site's values into the script's placeholders, and
 * ForEachSite loads the script, walks the photo service's sites and runs each result. The site
 * list then gets one more script for the entry of other people's photos.
 */
#include "app/pages/QXNewAccountListViews.h"

#include "app/pages/QXHomeScripts.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/view/QXTextTemplate.h"

#include <vector>

namespace {

// Runs `fill` for each site of the photo service, in its order.
template <typename Fill> QXResult ForEachSite(const LQXPath& script, IQXBrowser& browser, Fill fill) {
    // Loaded once and used for all sites; an unreadable script ends here, before anything has run
    // in the page.
    QXTextTemplate snippet;
    if (!snippet.LoadFile(script))
        return QXResult::NotAvailable;
    std::shared_ptr<IQXPhotoService> photos;
    if (GetPhotoService(photos) != QXResult::Ok)
        return QXResult::NotAvailable;
    int count = 0;
    (void)photos->GetSiteCount(count); // always Ok
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoSite> site;
        // A site that cannot be had is left out and the rest still go in.
        if (photos->GetSite(static_cast<std::uint32_t>(i), site) != QXResult::Ok || !site)
            continue;
        // The previous site's values have taken the place of the placeholders, so the template has
        // to be restored before it is filled again.
        snippet.Reset();
        // A fill that returns false leaves its site out of the page.
        if (fill(*site, snippet))
            (void)browser.ExecuteJavaScript(snippet.GetSingleLineText()); // a later site may still go in
    }
    return QXResult::Ok;
}

} // namespace

const wchar_t* SiteCategoryId(std::int32_t category) {
    switch (category) {
    case 0:
        return L"photo-sites-sns";
    case 1:
        return L"photo-sites-cloud";
    case 2:
        return L"photo-sites-local";
    default:
        return L"";
    }
}

QXResult RunSiteListScripts(const LQXPath& script, IQXBrowser& browser) {
    return ForEachSite(script, browser, [](IQXPhotoSite& site, QXTextTemplate& snippet) {
        std::wstring name, displayName;
        // A value outside 0 to 2, which SiteCategoryId turns into an empty id.
        std::int32_t category = -1;
        (void)site.GetUniqueName(name);         // always Ok
        (void)site.GetDisplayName(displayName); // as above
        (void)site.GetCategory(category);       // as above
        snippet.ReplaceWithJavaScriptString(L"<%QXSiteName%>", name);
        snippet.ReplaceWithJavaScriptString(L"<%QXSiteDisplayName%>", displayName);
        // Goes in as plain text, unlike the names, so the script has to supply the quotes. The id
        // is one of this file's constants.
        snippet.Replace(L"<%QXSiteCategoryID%>", SiteCategoryId(category));
        return true;
    });
}

QXResult RunSubscribeListScripts(const LQXPath& script, IQXBrowser& browser) {
    return ForEachSite(script, browser, [](IQXPhotoSite& site, QXTextTemplate& snippet) {
        std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
        std::vector<std::shared_ptr<IQXPhotoAccount>> own;
        // A site without a part for other people's accounts does not appear in the list at all,
        // whereas one without an own account appears disabled.
        if (site.CreateOthersSite(others) != QXResult::Ok || !others ||
            others->GetOwnAccounts(own) != QXResult::Ok)
            return false;
        std::wstring name, displayName;
        (void)site.GetUniqueName(name);         // always Ok
        (void)site.GetDisplayName(displayName); // as above
        snippet.ReplaceWithJavaScriptString(L"<%QXSiteUniqueName%>", name);
        snippet.ReplaceWithJavaScriptString(L"<%QXSiteDisplayName%>", displayName);
        snippet.ReplaceWithJavaScriptString(
            L"<%QXSiteInfo%>",
            FormatWithOneArgument(GetLocalizedString(L"string.QXNewAccountOthersView.000001"), displayName));
        // A bare true or false for the script: no own account gives true, one or more give false.
        snippet.Replace(L"<%QXSiteDisable%>", own.empty() ? L"true" : L"false");
        return true;
    });
}

QXNewAccountListView::QXNewAccountListView(List list)
    : QXTemplatePageView({kFolder, true, list == List::Sites ? L"index.html" : L"subscribe-index.html"}),
      m_list(list) {}

QXResult QXNewAccountListView::GetViewString(std::wstring& viewString) {
    std::wstring name;
    QXResult result = QXBrowserView::GetViewString(name);
    // Both lists get the same suffix, so the view string does not tell them apart; GetList does.
    viewString = name + L"(List)";
    return result;
}

QXResult QXNewAccountListView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    LQXPath script;
    const bool sites = m_list == List::Sites;
    if (!browser || !PageFile(sites ? L"js/addPhotoSite.js" : L"js/addPhotoSiteSubscribe.js", script))
        return QXResult::NotAvailable;
    QXResult filled =
        sites ? RunSiteListScripts(script, *browser) : RunSubscribeListScripts(script, *browser);
    // The others entry belongs to the site list only and is run after the sites, once they went in
    // without a failure.
    if (filled != QXResult::Ok || !sites)
        return filled;
    QXTextTemplate others;
    // The others entry has no placeholders; one that cannot be read runs as nothing.
    (void)LoadSnippet(L"js/addOthersList.js", others);
    return browser->ExecuteJavaScript(others.GetSingleLineText());
}
