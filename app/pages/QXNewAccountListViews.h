#pragma once

#include "app/pages/QXTemplatePageView.h"

// The two pages where adding an account starts, in the folder
// "Glimmerbox/views/NewAccount":
//
// the site list ("index.html", view NewAccount): every photo site by its
// category, filled by "js/addPhotoSite.js" once per site with
//   <%QXSiteName%>, <%QXSiteDisplayName%>  string literals
//   <%QXSiteCategoryID%>  photo-sites-sns | photo-sites-cloud | photo-sites-local
// and then "js/addOthersList.js", the entry for other people's photos;
//
// the subscription list ("subscribe-index.html", view NewAccount with
// "SubscribeList"): the sites whose people can be followed, filled by
// "js/addPhotoSiteSubscribe.js" once per such site with
//   <%QXSiteUniqueName%>, <%QXSiteDisplayName%>, <%QXSiteInfo%>  string literals
//   <%QXSiteDisable%>  true while the user has no own account of the site.
//
// Both are "NewAccount(List)" as view strings. UI thread only.
class QXNewAccountListView final : public QXTemplatePageView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/NewAccount";
    enum class List { Sites, Subscriptions };
    explicit QXNewAccountListView(List list);
    QXResult GetViewString(std::wstring& viewString) override;
    // Which of the two lists this page is.
    List GetList() const { return m_list; }

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;

private:
    List m_list;
};

// The category id of a site's category; empty for one it does not know.
const wchar_t* SiteCategoryId(std::int32_t category);

// Runs the site script once per site of the photo service, in its order.
// NotAvailable when the script cannot be read or there is no photo service.
QXResult RunSiteListScripts(const LQXPath& script, IQXBrowser& browser);
// Runs the subscription script once per site that has others, in the
// service's order. NotAvailable as above.
QXResult RunSubscribeListScripts(const LQXPath& script, IQXBrowser& browser);
