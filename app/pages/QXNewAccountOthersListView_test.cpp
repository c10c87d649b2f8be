// The list of the sites whose people can be followed: the program's own
// list by default, a web site's page over HTTPS (a loopback server with a
// test certificate) when its address is set, and which of the action links
// of such a page run.
#include "app/pages/QXNewAccountOthersListView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/pages/QXGlimmerboxDirectory.h"
#include "app/pages/testing/NotingAction.h"
#include "app/pages/testing/PageTesting.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXAction.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/QXWinMFCBrowserView.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using hosttest::N;

// The link that closes each click of the table; it always runs.
constexpr const wchar_t* kClosing = L"ShowView(NewAccount|Mixi|Others|closing|closing)";

TEST(OthersListAddress, OriginsCompareSchemeHostAndPort) {
    const std::tuple<const wchar_t*, const wchar_t*, bool> cases[] = {
        {L"https://example.test/others/", L"https://example.test/others/index.html?x=1", true},
        {L"https://Example.TEST/others/", L"https://example.test:443/", true},
        {L"https://127.0.0.1:8443/a", L"https://127.0.0.1:8443/b#c", true},
        {L"https://127.0.0.1:8443/a", L"https://127.0.0.1:8444/a", false},
        {L"https://example.test/", L"http://example.test/", false},
        {L"https://example.test/", L"https://example.test.evil.test/", false},
        {L"https://example.test/", L"https://user@example.test/", false},
        {L"https://example.test/", L"file:///example.test/", false},
        {L"https://", L"https://", false},
        {L"https://example.test:/", L"https://example.test:/", false},
    };
    for (const auto& [first, second, same] : cases) {
        EXPECT_EQ(IsSameHttpsOrigin(first, second), same) << N(first) << " " << N(second);
        EXPECT_EQ(IsSameHttpsOrigin(second, first), same) << N(second) << " " << N(first);
    }
}

using pagetest::NotingAction;

class OthersListTest : public pagetest::PageFixture {
protected:
    class Builder final : public IQXViewBuilder {
    public:
        QXResult GetName(std::wstring& name) override {
            name = L"NewAccount";
            return QXResult::Ok;
        }
        QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
            view = std::make_shared<QXNewAccountOthersListView>();
            return QXResult::Ok;
        }
    };

    void SetUp() override {
        scriptTimeout = std::chrono::seconds(2); // a question sent while a page navigates: asked again soon
        PageFixture::SetUp();
        photos = StartPhotoService();
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<Builder>()), QXResult::Ok);
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        for (const wchar_t* name : {L"ShowView", L"PreviousView", L"ReturnRootView", L"RemovePhotoAccount",
                                    L"CreatePhotoAccountOthers", L"SetFullScreen"})
            ASSERT_EQ(actions->RegisterAction(std::make_shared<NotingAction>(name, runs)), QXResult::Ok);
        ASSERT_TRUE(qxtesting::MakeTestCertificate(certificateFolder.Path(), certificate));
        ASSERT_TRUE(platform::testing::TrustCertificateForLoopback(certificate.certificate.string()));
        ASSERT_TRUE(site.Start(&certificate));
    }

    // The address of a page of the loopback site with `body`.
    std::wstring SitePage(qxtesting::QXTestHttpServer& server, const std::string& body) {
        std::string hex;
        for (unsigned char c : hosttest::Html("Follow someone (web)", body)) {
            static const char* digits = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return server.WideUrl("/hex?type=text/html&data=" + hex);
    }
    void SetAddress(const std::wstring& address) {
        std::shared_ptr<IQXPreferenceService> preferences;
        ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        ASSERT_EQ(preferences->SetString(QXNewAccountOthersListView::kAddressPreference, address.c_str()),
                  QXResult::Ok);
    }
    // Shows the list and waits for a document whose address ends with
    // `suffix` in which `ready` holds.
    std::shared_ptr<IQXBrowser> ShowList(const std::wstring& suffix, const std::wstring& ready) {
        EXPECT_EQ(world->views->ShowView(L"NewAccount", L"OthersList"), QXResult::Ok);
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
        if (!page || !WaitForDocument(*page, suffix) || !WaitForScript(*page, ready))
            return nullptr;
        return page;
    }
    // Clicks the link `id`, then the closing link, which always runs, and
    // gives what ran before it.
    std::vector<std::wstring> RunsOfClick(IQXBrowser& page, const std::wstring& id) {
        runs.clear();
        (void)Evaluate(page, L"document.getElementById('" + id + L"').click(), 1");
        (void)Evaluate(page, L"document.getElementById('closing').click(), 1");
        EXPECT_TRUE(RunUntil([&] { return !runs.empty() && runs.back() == kClosing; }));
        std::vector<std::wstring> before = runs;
        if (!before.empty())
            before.pop_back();
        return before;
    }

    std::shared_ptr<QXPhotoService> photos;
    std::vector<std::wstring> runs;
    qxtesting::TemporaryFolder certificateFolder{"qxcert"};
    qxtesting::TestCertificate certificate;
    qxtesting::QXTestHttpServer site;
};

// An action link as a web page writes it.
std::string Link(const std::string& id, const std::string& actionText) {
    std::string encoded;
    for (unsigned char c : actionText) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            static const char* digits = "0123456789ABCDEF";
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return "<p><a id=\"" + id + "\" href=\"http://vantile-action/" + encoded + "\">" + id + "</a></p>";
}

// The table of the links a web site's list may hold: only those that open
// the person page of a site with others accounts, and going back, run.
TEST_F(OthersListTest, ARemoteListRunsOnlyTheLinksItNeeds) {
    const std::pair<const char*, bool> cases[] = {
        {"ShowView(NewAccount|Facebook|Others)", true},
        {"ShowView(NewAccount|Mixi|Others)", true},
        {"ShowView(NewAccount|Picasa|Others)", true},
        {"ShowView(NewAccount|Picasa|Others|1177|Plus Person)", true},
        {"PreviousView()", true},
        {"PreviousView", true},
        {"ShowView(NewAccount|Flickr|Others)", false}, // a site without others: its sign-in
        {"ShowView(NewAccount|facebook|Others)", false},
        {"ShowView(NewAccount|Facebook)", false},
        {"ShowView(NewAccount|Facebook|ErrorMessage)", false},
        {"ShowView(NewAccount|Facebook|Others|123)", false},
        {"ShowView(NewAccount|OthersList)", false},
        {"ShowView(NewAccount)", false},
        {"ShowView(Home)", false},
        {"ShowView(Setting)", false},
        {"PreviousView(x)", false},
        {"ReturnRootView()", false},
        {"RemovePhotoAccount(Facebook|me)", false},
        {"CreatePhotoAccountOthers(Facebook|100009|me)", false},
        {"SetFullScreen()", false},
    };
    std::string body = Link("closing", N(kClosing));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        body += Link("case" + std::to_string(i), cases[i].first);
    SetAddress(SitePage(site, body));
    auto page = ShowList(L"", L"document.getElementById('closing') !== null");
    ASSERT_TRUE(page);
    std::wstring location;
    ASSERT_EQ(page->GetLocationURL(location), QXResult::Ok);
    EXPECT_EQ(location.rfind(L"https://127.0.0.1:", 0), 0u) << N(location);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [text, runsIt] = cases[i];
        std::vector<std::wstring> expected;
        std::wstring ran = ToWide(text);
        if (ran.find(L'(') == std::wstring::npos)
            ran += L"()"; // an action text without arguments reaches the action with none
        if (runsIt)
            expected.push_back(ran);
        EXPECT_EQ(RunsOfClick(*page, L"case" + std::to_wstring(i)), expected) << text;
    }
    std::shared_ptr<IQXView> view;
    ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
    std::wstring viewString;
    EXPECT_EQ(view->GetViewString(viewString), QXResult::Ok);
    EXPECT_EQ(viewString, L"NewAccount(OthersList)");
    EXPECT_FALSE(SaveScreenshot("newaccount-others-remote").empty());

    // The same links in a page of another origin (another port) run nothing.
    qxtesting::QXTestHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.Start(&certificate));
    const std::wstring other = SitePage(elsewhere, Link("go", "ShowView(NewAccount|Facebook|Others)") +
                                                       Link("back", "PreviousView()"));
    ASSERT_EQ(page->Navigate(other.c_str()), QXResult::Ok);
    ASSERT_TRUE(WaitForDocument(*page, other.substr(other.size() - 16)));
    ASSERT_TRUE(WaitForScript(*page, L"document.getElementById('go') !== null"));
    runs.clear();
    (void)Evaluate(*page,
                   L"document.getElementById('go').click(), document.getElementById('back').click(), 1");
    RunFor(std::chrono::milliseconds(300));
    RunUntilIdle();
    EXPECT_TRUE(runs.empty());
}

// Without an https address the list is the program's own: the three sites
// with others accounts, enabled once the user has an own account there.
TEST_F(OthersListTest, WithoutAnHttpsAddressTheProgramsOwnListShows) {
    std::shared_ptr<IQXPhotoSite> facebook;
    ASSERT_EQ(photos->FindSite(L"Facebook", facebook), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> own;
    ASSERT_EQ(facebook->CreateAccount(own), QXResult::Ok);
    ASSERT_EQ(own->SetPhotoSiteUniqueName(L"Facebook"), QXResult::Ok);
    ASSERT_EQ(own->SetUniqueName(L"me"), QXResult::Ok);
    ASSERT_EQ(photos->AddAccount(own), QXResult::Ok);
    const std::wstring plain = L"http" + site.WideUrl("/others/").substr(5);
    for (const std::wstring& address :
         {std::wstring(), plain, std::wstring(L"file:///etc/passwd"), std::wstring(L"javascript:alert(1)")}) {
        SetAddress(address);
        auto page =
            ShowList(L"/subscribe-index.html", L"document.querySelectorAll('[data-site]').length === 3");
        ASSERT_TRUE(page) << N(address);
        EXPECT_EQ(Evaluate(*page,
                           L"Array.prototype.map.call(document.querySelectorAll('[data-site]:not("
                           L"[disabled])'), function (e) { return e.getAttribute('data-site'); }).join()"),
                  L"Facebook");
        runs.clear();
        EXPECT_EQ(Evaluate(*page, L"document.querySelector('[data-site=Facebook]').click(), 1"), L"1");
        EXPECT_TRUE(RunUntil([&] { return !runs.empty(); }));
        EXPECT_EQ(runs, std::vector<std::wstring>{L"ShowView(NewAccount|Facebook|Others)"});
    }
    EXPECT_FALSE(SaveScreenshot("newaccount-others-own").empty());
}

// Which documents of the list's web view receive the list's fill scripts
// (they tell which sites the user has accounts on): only the program's own
// page, as the file it names below the templates folder. The folder's text
// anywhere else in an address (another origin's path, query or fragment,
// percent-encoded, or a copy of the page in some other folder) gets nothing.
// Each page records what a fill script hands it.
TEST_F(OthersListTest, OnlyTheProgramsOwnPageReceivesTheFillScripts) {
    std::shared_ptr<IQXPhotoSite> mixi;
    ASSERT_EQ(photos->FindSite(L"Mixi", mixi), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> own;
    ASSERT_EQ(mixi->CreateAccount(own), QXResult::Ok);
    ASSERT_EQ(own->SetPhotoSiteUniqueName(L"Mixi"), QXResult::Ok);
    ASSERT_EQ(own->SetUniqueName(L"me"), QXResult::Ok);
    ASSERT_EQ(photos->AddAccount(own), QXResult::Ok);
    SetAddress(L"");
    auto page = ShowList(L"/subscribe-index.html", L"document.querySelectorAll('[data-site]').length === 3");
    ASSERT_TRUE(page);

    // A page that writes down every site a fill script hands it.
    const std::string recorder =
        "<script>window.got = []; window.QXNewAccount = { addSubscription: function (site, name, info, "
        "disabled) { window.got.push(site + ':' + !disabled); } };</script><p id=\"ready\">ready</p>";
    const std::string folderText = "/Glimmerbox/views/NewAccount/";
    qxtesting::QXTestHttpServer elsewhere; // a second loopback origin
    ASSERT_TRUE(elsewhere.Start(&certificate));
    const std::wstring remote = SitePage(elsewhere, recorder);
    const std::wstring query = remote.substr(remote.find(L'?'));
    qxtesting::TemporaryFolder copies{"qxothers"};
    const auto copyFolder = copies.Path() / "Glimmerbox" / "views" / "NewAccount";
    std::filesystem::create_directories(copyFolder);
    {
        std::ofstream copy(copyFolder / "subscribe-index.html");
        copy << hosttest::Html("copy", recorder);
    }
    LQXPath templates;
    std::shared_ptr<IQXDirectoryService> directories;
    ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
    ASSERT_EQ(directories->GetDirectory(kQXDirTemplates, templates, false), QXResult::Ok);
    std::wstring ownPage;
    ASSERT_TRUE(
        LQXPath(ToWide((templates.GetPath() / "Glimmerbox" / "views" / "NewAccount" / "subscribe-index.html")
                           .string()))
            .GetFileURL(ownPage));
    std::wstring copyPage;
    ASSERT_TRUE(LQXPath(ToWide((copyFolder / "subscribe-index.html").string())).GetFileURL(copyPage));
    const std::wstring origin = elsewhere.WideUrl("");
    const std::wstring text = ToWide(folderText);

    struct Case {
        const char* what;
        std::wstring address;
        bool ownPage; // the program's page: filled, and its own list shows
    };
    const Case cases[] = {
        {"the program's own page", ownPage, true},
        {"the own page with a query and a fragment", ownPage + L"?x=1#y", true},
        {"a copy of the page outside the templates folder", copyPage, false},
        {"the folder's text in another origin's path", origin + L"/hex" + text + query, false},
        {"the folder's text in the query", remote + L"&q=" + text, false},
        {"the folder's text in the fragment", remote + L"#" + text, false},
        {"the folder's text percent-encoded in the query",
         remote + L"&q=%2FGlimmerbox%2Fviews%2FNewAccount%2F", false},
        {"the folder's text percent-encoded in the path",
         origin + L"/hex/%47limmerbox/views/NewAccount/" + query, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(page->Navigate(L"about:blank"), QXResult::Ok);
        ASSERT_TRUE(WaitForDocument(*page, L"about:blank"));
        ASSERT_EQ(page->Navigate(c.address.c_str()), QXResult::Ok);
        if (c.ownPage) {
            EXPECT_TRUE(WaitForScript(*page, L"document.querySelectorAll('[data-site]').length === 3"));
            EXPECT_EQ(Evaluate(*page, L"document.querySelectorAll('[data-site]:not([disabled])').length"),
                      L"1");
            continue;
        }
        ASSERT_TRUE(
            WaitForScript(*page, L"document.getElementById('ready') !== null && window.got !== undefined"));
        // Asked after the document completed: any fill script ran before.
        RunFor(std::chrono::milliseconds(200));
        EXPECT_EQ(Evaluate(*page, L"window.got.join()"), L"");
    }
}

} // namespace
