/*
 * Checks both lists in the browser over the photo service's own sites, and the script runner by
 * itself against a log of scripts. The fixture starts the photo service and registers a builder
 * that chooses the list by its parameters; ShowList opens a list and waits until a condition in
 * the page holds, and Sites reads the names in one group. The last test uses no page: it writes a
 * small script to a temporary folder and inspects what would have been run.
 */
#include "app/pages/QXNewAccountListViews.h"

#include "app/accounts/QXPhotoService.h"
#include "app/pages/QXGlimmerboxDirectory.h"
#include "app/pages/testing/AddAccountPagesFixture.h"
#include "app/pages/testing/ScriptLog.h"
#include "app/pages/testing/SettingPagesFixture.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using hosttest::N;

// The lists where adding an account starts, over the real photo service
// and its sites, in the real browser.
class NewAccountListTest : public pagetest::SettingPagesFixture {
protected:
    // Makes the site list for "NewAccount" and the subscription list for
    // "NewAccount(SubscribeList)".
    class Builder final : public IQXViewBuilder {
    public:
        QXResult GetName(std::wstring& name) override {
            name = L"NewAccount";
            return QXResult::Ok;
        }
        // Only the exact text "SubscribeList" gives the subscription list; anything else, the
        // empty text included, gives the site list.
        QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
            view = std::make_shared<QXNewAccountListView>(parameters == L"SubscribeList"
                                                              ? QXNewAccountListView::List::Subscriptions
                                                              : QXNewAccountListView::List::Sites);
            return QXResult::Ok;
        }
    };

    void SetUp() override {
        SettingPagesFixture::SetUp();
        // The lists ask for the photo service while they are being filled, so it has to run before
        // a page is shown.
        photos = StartPhotoService();
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<Builder>()), QXResult::Ok);
    }

    // Shows the list and waits until the program has filled it.
    std::shared_ptr<IQXBrowser> ShowList(const std::wstring& arguments, const std::wstring& ready) {
        // The action is passed in rather than done beforehand, so that the wait concerns the page
        // this call brings up and not one already there.
        EXPECT_TRUE(AndWaitForFreshPage(
            [&] { EXPECT_EQ(world->views->ShowView(L"NewAccount", arguments), QXResult::Ok); },
            L"NewAccount(List)", ready))
            << N(ready);
        return ActiveBrowser();
    }
    // The sites of a group of the page, in their order.
    std::wstring Sites(IQXBrowser& page, const wchar_t* group, const wchar_t* extra = L"") {
        // Gives the names as one text, such as "Picasa,Facebook,Mixi", so one comparison covers
        // both content and order; an empty group gives an empty text. `extra` follows the
        // attribute selector directly and so narrows the same elements.
        return Evaluate(page, std::wstring(L"Array.prototype.map.call(document.querySelectorAll('#") + group +
                                  L" [data-site]" + extra +
                                  L"'), function (e) { return e.getAttribute('data-site'); }).join(',')");
    }
    std::shared_ptr<QXPhotoService> photos;
};

TEST_F(NewAccountListTest, TheSiteListShowsEverySiteByCategoryAndTheEntryForOthers) {
    auto page = ShowList(L"", L"!document.getElementById('photo-sites-following').hidden && "
                              L"document.title === 'Add photos'");
    ASSERT_TRUE(page);
    EXPECT_EQ(Sites(*page, L"photo-sites-local"), L"Folder");
    EXPECT_EQ(Sites(*page, L"photo-sites-cloud"), L"OneDrive,Dropbox,WinGoogleDrive,WiniCloudPhotos");
    // With one local and four cloud sites, these six make the eleven sites that the script test
    // below counts.
    EXPECT_EQ(Sites(*page, L"photo-sites-sns"), L"Picasa,Facebook,Flickr,Tumblr,500px,Mixi");
    // The local group comes first, and each card leads to the site's sign-in.
    EXPECT_EQ(Evaluate(*page, L"document.querySelector('.qx-site-group:not([hidden])').id"),
              L"photo-sites-local");
    EXPECT_EQ(
        Evaluate(*page, L"document.querySelector('[data-site=\"Folder\"]').getAttribute('data-fields')"),
        L"NewAccount|Folder");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('others-entry').getAttribute('data-fields')"),
              L"NewAccount|OthersList");
    std::wstring viewString;
    std::shared_ptr<IQXView> view;
    ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
    EXPECT_EQ(view->GetViewString(viewString), QXResult::Ok);
    EXPECT_EQ(viewString, L"NewAccount(List)");
    EXPECT_FALSE(SaveScreenshot("newaccount-sites").empty());
}

TEST_F(NewAccountListTest, TheSubscriptionListEnablesOnlySitesWithAnOwnAccount) {
    // Added before the list is shown, because whether an entry is disabled is worked out while the
    // page is filled.
    pagetest::AddOwnAccount(*photos, L"Facebook", L"me");
    // Three entries and not eleven: sites that offer nothing for other people's accounts are left
    // out.
    auto page = ShowList(L"SubscribeList", L"document.querySelectorAll('[data-site]').length === 3 && "
                                           L"document.title === 'Follow someone'");
    ASSERT_TRUE(page);
    EXPECT_EQ(Sites(*page, L"photo-sites-others"), L"Picasa,Facebook,Mixi");
    // Facebook has the only own account, so the other two entries are there but disabled.
    EXPECT_EQ(Sites(*page, L"photo-sites-others", L":not([disabled])"), L"Facebook");
    EXPECT_EQ(
        Evaluate(*page, L"document.querySelector('[data-site=\"Facebook\"]').getAttribute('data-fields')"),
        L"NewAccount|Facebook|Others");
    // A disabled entry says why, with the site's name in it.
    EXPECT_EQ(Evaluate(*page, L"document.querySelector('[data-site=\"Mixi\"] .qx-site-info').textContent"
                              L".indexOf('first add your own') > 0"),
              L"true");
    EXPECT_FALSE(SaveScreenshot("newaccount-subscribe").empty());
}

TEST_F(NewAccountListTest, TheSiteScriptRunsOncePerSiteAndAnUnreadableScriptFillsNothing) {
    qxtesting::TemporaryFolder folder{"qxnewaccount"};
    // The script stands in for the one the program ships.
    QXAllowUiThreadFileAccess ownScript;
    const auto file = folder.Path() / "site.js";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // script is loaded. The category placeholder stands in quotes because its value goes in
    // without them, while the names bring their own.
    std::ofstream(file) << "add(<%QXSiteName%>, <%QXSiteDisplayName%>, '<%QXSiteCategoryID%>');";
    pagetest::ScriptLog browser;
    ASSERT_EQ(RunSiteListScripts(LQXPath(ToWide(file.string())), browser), QXResult::Ok);
    // One script for each site, in the service's order.
    ASSERT_EQ(browser.scripts.size(), 11u);
    // The first 13 characters are exactly the call up to the comma after the name. That the ninth
    // script has its own site's name shows that the template was restored between sites.
    EXPECT_EQ(N(browser.scripts[8]).substr(0, 13), "add(\"Folder\",");
    EXPECT_NE(browser.scripts[8].find(L"'photo-sites-local'"), std::wstring::npos);
    // Categories run from 0 to 2, so 7 stands for an unknown one.
    EXPECT_EQ(std::wstring(SiteCategoryId(7)), L"");
    pagetest::ScriptLog none;
    EXPECT_EQ(RunSiteListScripts(LQXPath(ToWide((folder.Path() / "missing.js").string())), none),
              QXResult::NotAvailable);
    EXPECT_EQ(RunSubscribeListScripts(LQXPath(ToWide((folder.Path() / "missing.js").string())), none),
              QXResult::NotAvailable);
    // Both failed calls shared this log, so neither ran anything before it gave up.
    EXPECT_TRUE(none.scripts.empty());
}

} // namespace
