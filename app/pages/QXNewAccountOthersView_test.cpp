// Following another person's photos, in the real browser against the
// loopback stand-in of the services' people answers (HTTPS with a test
// certificate): for each of the three sites the page of its step, the
// person chosen or entered, and the others account saved and registered.
#include "app/pages/QXNewAccountOthersView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSiteOthers.h"
#include "app/pages/QXAccountActions.h"
#include "app/pages/QXDesktopHandOff.h"
#include "app/pages/QXHomeScripts.h"
#include "app/pages/QXViewBuilders.h"
#include "app/pages/testing/NotingAction.h"
#include "app/pages/testing/PageTesting.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuthServices.h"
#include "framework/core/IQXAction.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/core/win/testing/QXTrustingHttpClientFactory.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXTextTemplate.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include <rapidjson/document.h>

namespace {

using hosttest::N;
namespace fs = std::filesystem;

using pagetest::NotingAction;

// Each test runs a real page against its own HTTPS server on loopback. The service hosts are
// redirected there through preferences, the two leaving actions only write a note, and message
// texts are collected, so a test can wait on these records. Members are destroyed in reverse
// order, so the server goes before the folder that holds its certificate.
class OthersPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        scriptTimeout = std::chrono::seconds(2); // a question sent while a page navigates: asked again soon
        PageFixture::SetUp();
        // The certificate comes first because three later steps use it: the loopback exception,
        // the photo service's HTTP client and the server itself. A fatal failure here makes gtest
        // skip the test body.
        ASSERT_TRUE(qxtesting::MakeTestCertificate(certificateFolder.Path(), certificate));
        ASSERT_TRUE(platform::testing::TrustCertificateForLoopback(certificate.certificate.string()));
        photos = StartPhotoService(
            std::make_shared<qxtesting::QXTrustingHttpClientFactory>(certificate.certificate));
        people.SetCommand(
            {"python3", std::string(GLIMMERBOX_SOURCE_DIR) + "/app/accounts/testing/profile_fake_server.py"});
        // The server has to be running before its port is read for the host preferences below.
        ASSERT_TRUE(people.Start(&certificate));
        const std::wstring host = L"127.0.0.1:" + std::to_wstring(people.Port());
        for (const wchar_t* role : {L"facebookGraph", L"mixiApi", L"googleApis", L"picasaWeb"})
            SetPreference(std::wstring(L"glimmerBox.oauth.host.") + role, host);
        SetPreference(L"glimmerBox.oauth.host.facebookDomain", L"facebook.test");
        SetPreference(L"glimmerBox.oauth.host.googlePlus", L"plus.test");
        // Requests with the user's token go only to the hosts of the site's
        // sign-in descriptor.
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXOAuth10Service>(std::make_shared<QXOAuth10Service>()),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXOAuth20Service>(std::make_shared<QXOAuth20Service>()),
                  QXResult::Ok);
        ASSERT_EQ(RegisterOAuthSites(), QXResult::Ok);
        // ShowView("NewAccount", ...) in ShowOthers depends on this builder being registered.
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<QXViewBuilderNewAccount>()),
                  QXResult::Ok);
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionCreatePhotoAccountOthers>()),
                  QXResult::Ok);
        // These two actions would leave the page. The noting versions write their call into runs
        // instead, for example "ReturnRootView()", which is the text ReturnedToRoot searches for.
        for (const wchar_t* name : {L"PreviousView", L"ReturnRootView"})
            ASSERT_EQ(actions->RegisterAction(std::make_shared<NotingAction>(name, runs)), QXResult::Ok);
        // The second function of the hand-off receives message texts and keeps them in messages.
        // It captures this fixture, so the hand-off that was in place before is kept and put back
        // in TearDown; otherwise the function would outlive the object it points to.
        previousHandOff =
            SetDesktopHandOff({{}, [this](const std::wstring& text) { messages.push_back(text); }});
    }
    void TearDown() override {
        (void)SetDesktopHandOff(previousHandOff);
        PageFixture::TearDown();
    }

    // The ASSERT macros need a function returning void, which is why the helpers that use them
    // return nothing. A failure in one ends only that helper: the test is marked failed but its
    // caller goes on.
    void SetPreference(const std::wstring& key, const std::wstring& value) {
        std::shared_ptr<IQXPreferenceService> preferences;
        ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
        ASSERT_EQ(preferences->SetString(key.c_str(), value.c_str()), QXResult::Ok) << N(key);
    }
    // The user's own signed-in account of the site.
    void AddOwnAccount(const wchar_t* siteName, const wchar_t* uniqueName, const wchar_t* displayName) {
        // The site makes the empty account, and the names and token are filled in before
        // AddAccount hands it to the photo service, so the service never sees a half-filled
        // account.
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoAccount> own;
        ASSERT_EQ(photos->FindSite(siteName, site), QXResult::Ok);
        ASSERT_EQ(site->CreateAccount(own), QXResult::Ok);
        ASSERT_EQ(own->SetPhotoSiteUniqueName(siteName), QXResult::Ok);
        ASSERT_EQ(own->SetUniqueName(uniqueName), QXResult::Ok);
        ASSERT_EQ(own->SetDisplayName(displayName), QXResult::Ok);
        ASSERT_EQ(own->SetAccessToken(L"at-1"), QXResult::Ok);
        if (std::wstring(siteName) == L"Facebook") { // no token exchange here
            ASSERT_EQ(own->SetData(L"LastRefreshTime", L"2999-Jan-01 00:00:00"), QXResult::Ok);
        }
        ASSERT_EQ(photos->AddAccount(own), QXResult::Ok);
    }
    void Variant(const std::string& name) {
        // The option -f turns an HTTP error status into a non-zero exit code, so a refused request
        // fails the test here and not later as a puzzling page. The server keeps the variant, so a
        // test sets it before anything asks for the friends.
        ASSERT_EQ(qxtesting::RunProgram({"curl", "-sf", "--cacert", certificate.certificate.string(),
                                         people.Url("/control?variant=" + name)}),
                  0);
    }
    // Shows "NewAccount|<arguments>" and waits for the step's page `file`
    // in which `ready` holds.
    std::shared_ptr<IQXBrowser> ShowOthers(const std::wstring& arguments, const std::wstring& file,
                                           const std::wstring& ready) {
        // This function returns a value, so it can use only the EXPECT macros. Failures end in a
        // null page, and callers must check the result with ASSERT_TRUE before using it.
        EXPECT_EQ(world->views->ShowView(L"NewAccount", arguments), QXResult::Ok) << N(arguments);
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
        if (!page || !WaitForDocument(*page, L"/NewAccountOthers/" + file))
            return nullptr;
        // A loaded document is not yet a filled one. The second wait, for a condition that holds
        // only after filling, keeps the tests from reading elements too early.
        if (!WaitForScript(*page, ready)) {
            ADD_FAILURE() << N(ready) << " never held in: " << N(Evaluate(*page, L"document.body.innerHTML"));
            return nullptr;
        }
        return page;
    }
    // Waits for the person's account of the site and tells its name; the
    // account's folder must hold its saved file.
    std::wstring AddedAccountName(const wchar_t* siteName, const wchar_t* userId) {
        std::shared_ptr<IQXPhotoAccount> added;
        // A click returns before the account exists, so the look-up is repeated until it succeeds
        // or RunUntil gives up.
        EXPECT_TRUE(RunUntil([&] { return photos->FindAccount(siteName, userId, added) == QXResult::Ok; }))
            << N(siteName) << " " << N(userId);
        std::wstring name;
        // After a timed-out wait there is no account to ask; the empty name returned then fails
        // the caller's comparison as well.
        if (added) {
            EXPECT_EQ(added->GetDisplayName(name), QXResult::Ok);
        }
        // The path is made of site and person, for example settings/accounts/Mixi/f7 below the
        // user's folder.
        const fs::path folder = user.Path() / "settings/accounts" / N(siteName) / N(userId);
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        std::error_code error;
        // With an error code, is_empty answers false when the folder cannot be read. The
        // is_directory check above is therefore the one that catches a missing folder.
        EXPECT_FALSE(fs::is_empty(folder, error)) << folder;
        return name;
    }
    bool ReturnedToRoot() {
        return RunUntil(
            [&] { return std::find(runs.begin(), runs.end(), L"ReturnRootView()") != runs.end(); });
    }

    std::shared_ptr<QXPhotoService> photos;
    qxtesting::TemporaryFolder certificateFolder{"qxcert"};
    qxtesting::TestCertificate certificate;
    qxtesting::QXTestHttpServer people;
    // Filled by the two noting actions, in the order they were run; empty means the page was not
    // left.
    std::vector<std::wstring> runs;
    std::vector<std::wstring> messages;
    QXDesktopHandOff previousHandOff;
};

// Facebook: the person's profile address, through the one own account;
// an address of nobody says why in a message and adds nothing.
TEST_F(OthersPageTest, FacebookAddsThePersonOfAProfileAddress) {
    AddOwnAccount(L"Facebook", L"me", L"Me Myself");
    auto page = ShowOthers(L"Facebook|Others", L"input-account-url.html",
                           L"!document.getElementById('person-form').hidden");
    ASSERT_TRUE(page);
    std::wstring label, description;
    {
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
        // The expected label and help text come from the site itself, so the comparison holds
        // whatever wording the locale supplies.
        ASSERT_EQ(photos->FindSite(L"Facebook", site), QXResult::Ok);
        ASSERT_EQ(site->CreateOthersSite(others), QXResult::Ok);
        ASSERT_EQ(others->GetUIDTexts(label, description), QXResult::Ok);
    }
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('person-label').textContent"), label);
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('person-help').textContent"), description);
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('own-choice').hidden"), L"true"); // one own account
    // Nothing has been entered yet, so the add button must not be usable; the input already has
    // the focus.
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('add').disabled"), L"true");
    EXPECT_EQ(Evaluate(*page, L"document.activeElement.id"), L"person");
    std::shared_ptr<IQXView> view;
    ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
    std::wstring viewString;
    EXPECT_EQ(view->GetViewString(viewString), QXResult::Ok);
    // The view string puts the mode before the site, the reverse of the arguments
    // "Facebook|Others" that opened the page.
    EXPECT_EQ(viewString, L"NewAccount(Others|Facebook)");

    auto enter = [&](const std::wstring& person) {
        // Setting value from a script raises no input event, so one is dispatched by hand. Without
        // it the button would stay disabled, and click() on a disabled button does nothing. The
        // returned 1 shows that the script ran to its end.
        EXPECT_EQ(Evaluate(*page, L"(function (input) { input.value = " + ScriptStringLiteral(person) +
                                      L"; input.dispatchEvent(new Event('input')); "
                                      L"document.getElementById('add').click(); return 1; })("
                                      L"document.getElementById('person'))"),
                  L"1");
    };
    // The failing address goes first and the good one into the same page afterwards, which also
    // shows that the page stays usable after a message.
    enter(L"https://www.facebook.test/nobody");
    ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], GetLocalizedString(L"string.QXPhotoSiteOthersBase.000000"));
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(SaveScreenshot("newaccount-others-facebook").empty());

    // The blanks around the address and the query after it must not matter. The account is found
    // under the id 100009, not under the name some.user from the address.
    enter(L"  https://www.facebook.test/some.user?ref=bookmarks  ");
    EXPECT_EQ(AddedAccountName(L"Facebook", L"100009"), L"Other Person");
    EXPECT_TRUE(ReturnedToRoot());
    // Still the one message from the first attempt: success is silent.
    EXPECT_EQ(messages.size(), 1u);
}

// mixi: one of the friends of the own account, listed page by page; names
// that look like markup show as the text they are.
TEST_F(OthersPageTest, MixiAddsAFriendChosenFromTheList) {
    AddOwnAccount(L"Mixi", L"me", L"Me");
    Variant("mixi-hostile-names");
    // The friends arrive in several portions, so the wait is for the full count of 45, not for the
    // first entry.
    auto page = ShowOthers(L"Mixi|Others", L"select-accounts-list.html",
                           L"document.querySelectorAll('#friend-groups [data-uid]').length === 45");
    ASSERT_TRUE(page);
    // The name carries a tag, both kinds of quotes and a backslash, so it would show a missing
    // escape in the HTML as well as in a script string.
    const std::wstring hostile = L"<img src=x onerror=\"document.title='owned'\">O'Neil \"Q\" \\";
    EXPECT_EQ(Evaluate(*page, L"document.querySelector('[data-uid=f3] .qx-card-title').textContent"),
              hostile);
    EXPECT_EQ(Evaluate(*page, L"document.querySelectorAll('#friend-groups img').length"), L"0");
    // Had the name become an element, its error handler would have changed the title to "owned".
    EXPECT_EQ(Evaluate(*page, L"document.title"), L"Follow someone");
    EXPECT_FALSE(SaveScreenshot("newaccount-others-mixi").empty());
    // A friend's name narrows the list.
    EXPECT_EQ(Evaluate(*page,
                       L"(function (f) { f.value = 'friend 4'; f.dispatchEvent(new Event('input')); "
                       L"return document.querySelectorAll('#friend-groups li:not([hidden])').length; })("
                       L"document.getElementById('filter'))"),
              L"6");

    // click() returns undefined; the comma expression gives Evaluate a known value to compare.
    EXPECT_EQ(Evaluate(*page, L"document.querySelector('[data-uid=f7]').click(), 1"), L"1");
    EXPECT_EQ(AddedAccountName(L"Mixi", L"f7"), L"Mixi Friend");
    EXPECT_TRUE(ReturnedToRoot());
    EXPECT_TRUE(messages.empty());
}

// Picasa with a person already chosen: a confirmation through the own
// account; without an own account the page says why it cannot go on.
TEST_F(OthersPageTest, PicasaConfirmsAPersonGivenById) {
    // The third and fourth arguments are the person's id and name. No own account exists yet, so
    // the first showing must end in the explanation and hide the form.
    auto page = ShowOthers(L"Picasa|Others|1177|Plus Person", L"with-account-uid.html",
                           L"!document.getElementById('no-own').hidden");
    ASSERT_TRUE(page);
    std::wstring displayName;
    {
        std::shared_ptr<IQXPhotoSite> site;
        ASSERT_EQ(photos->FindSite(L"Picasa", site), QXResult::Ok);
        ASSERT_EQ(site->GetDisplayName(displayName), QXResult::Ok);
    }
    EXPECT_EQ(
        Evaluate(*page, L"document.getElementById('no-own-title').textContent"),
        FormatWithOneArgument(GetLocalizedString(L"string.QXNewAccountOthersView.000000"), displayName));
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('no-own-back').textContent"),
              GetLocalizedString(L"string.QXNewAccountOthersView.000002"));
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('person-form').hidden"), L"true");
    EXPECT_FALSE(SaveScreenshot("newaccount-others-picasa-no-account").empty());

    // Two own accounts give the page a choice to offer; the list is checked below for both and for
    // their order.
    AddOwnAccount(L"Picasa", L"me", L"Me");
    AddOwnAccount(L"Picasa", L"work", L"At Work");
    // In the touch mode every target is finger-sized.
    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    ASSERT_EQ(theme->EnableTouchUI(true), QXResult::Ok);
    // The condition cannot be met by the page of the first showing, where the form was hidden and
    // the touch mode off.
    page = ShowOthers(L"Picasa|Others|1177|Plus Person", L"with-account-uid.html",
                      L"!document.getElementById('person-form').hidden && "
                      L"document.documentElement.classList.contains('qx-touch')");
    ASSERT_TRUE(page);
    // offsetParent is null for elements that are not displayed, so only visible buttons and lists
    // are measured. The count of those lower than 48 CSS pixels must be zero.
    EXPECT_EQ(Evaluate(*page, L"Array.from(document.querySelectorAll('button, select')).filter(function (e) {"
                              L" return e.offsetParent !== null && e.getBoundingClientRect().height < 48; })"
                              L".length"),
              L"0");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('person-name').textContent"), L"Plus Person");
    EXPECT_EQ(Evaluate(*page, L"Array.prototype.map.call(document.getElementById('own').options, "
                              L"function (o) { return o.value + '=' + o.textContent; }).join()"),
              L"me=Me,work=At Work");
    EXPECT_FALSE(SaveScreenshot("newaccount-others-picasa").empty());
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('add').click(), 1"), L"1");
    EXPECT_EQ(AddedAccountName(L"Picasa", L"1177"), L"Plus Person");
    EXPECT_TRUE(ReturnedToRoot());
}

// The friend look-ups of one fill end with their budget: a friend list that
// the service holds back for a minute leaves its own account out (the
// count still names it) instead of holding the page that long.
TEST_F(OthersPageTest, AStalledFriendListEndsWithTheLookUpBudget) {
    AddOwnAccount(L"Mixi", L"me", L"Me");
    Variant("mixi-stall");
    std::shared_ptr<IQXPhotoSite> site;
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
    ASSERT_EQ(photos->FindSite(L"Mixi", site), QXResult::Ok);
    ASSERT_EQ(site->CreateOthersSite(others), QXResult::Ok);
    const fs::path file = certificateFolder.Path() / "friends.js";
    // A two-placeholder template is enough to see the outcome: the friends between brackets, then
    // the number of own accounts. The temporary stream closes at the end of this statement, so the
    // file is complete before it is loaded.
    std::ofstream(file) << "[<%QXAddAccountJSON%>] <%QXOwnAccountCount%>";
    QXTextTemplate snippet;
    {
        // The snippet stands in for a script the program ships.
        QXAllowUiThreadFileAccess ownScript;
        ASSERT_TRUE(snippet.LoadFile(LQXPath(ToWide(file.string()))));
    }
    const auto start = std::chrono::steady_clock::now();
    // The fill is called directly, without a page, so that the test can pass a budget of 300
    // milliseconds.
    EXPECT_EQ(
        FillSelectAccountsListScript(*others, L"Mixi", L"mixi", snippet, std::chrono::milliseconds(300)),
        QXResult::Ok);
    // The limit lies far above the budget to allow for a slow machine, yet well below the minute
    // that waiting for the list would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25)); // the list takes 60 s
    // No friend between the brackets, but the one own account is still counted.
    EXPECT_EQ(snippet.GetSingleLineText(), L"[] 1");
}

// Both languages: every text key of the three pages and their script has
// a text in English and Japanese, and a page shown in Japanese has no
// placeholder or English text left.
std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string. For a text file the JSON parser then
    // reports an error, so a missing translation does not pass unnoticed.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each name stands for a page's HTML file and for its JSON text file in each language.
const char* const kOthersPages[] = {"input-account-url", "select-accounts-list", "with-account-uid"};

TEST(OthersPageTexts, EveryKeyHasATextInBothLanguages) {
    const fs::path resources = pagetest::ShippedResources();
    const fs::path folder = resources / "templates/Glimmerbox/views/NewAccountOthers";
    const std::string script = ReadFile(folder / "scripts/others.js");
    for (const char* page : kOthersPages) {
        // The script is shared by the three pages, so its keys are added to each page's own and
        // every page's text file must hold them too.
        const std::string sources = ReadFile(folder / (std::string(page) + ".html")) + script;
        std::set<std::string> keys;
        // Finds keys in the attributes data-qx-text="..." and data-qx-text-something="..." and in
        // the calls text('...') and format('...'). Group 1 is the bare key, so text('own.none')
        // gives own.none.
        static const std::regex pattern(R"((?:data-qx-text(?:-[a-z-]+)?="|(?:text|format)\(')([a-zA-Z.]+))");
        for (std::sregex_iterator it(sources.begin(), sources.end(), pattern), end; it != end; ++it)
            keys.insert((*it)[1]);
        // Guards against a pattern that finds nothing, with which the loops below would pass
        // without checking a key.
        EXPECT_GT(keys.size(), 5u) << page;
        for (const char* language : {"en", "ja"}) {
            const fs::path file = resources / "locales" / language /
                                  "templates/Glimmerbox/views/NewAccountOthers" /
                                  (std::string(page) + ".json");
            rapidjson::Document texts;
            const std::string json = ReadFile(file);
            // These checks are fatal because the lines after them index into the document, which
            // RapidJSON allows only for a parsed object with that member.
            ASSERT_FALSE(texts.Parse(json.c_str()).HasParseError()) << file;
            ASSERT_TRUE(texts.HasMember("title") && texts["title"].IsString() &&
                        texts["title"].GetStringLength())
                << file;
            ASSERT_TRUE(texts.HasMember("texts") && texts["texts"].IsObject()) << file;
            for (const auto& key : keys) {
                // FindMember reports a missing key through MemberEnd, while the index operator
                // would trip an assertion; this way every missing key is listed in one run.
                const auto found = texts["texts"].FindMember(key.c_str());
                EXPECT_TRUE(found != texts["texts"].MemberEnd() && found->value.IsString() &&
                            found->value.GetStringLength() > 0)
                    << file << ": " << key;
            }
        }
    }
}

// The program's own texts are read at start-up: the language is set first.
class OthersPageInJapaneseTest : public OthersPageTest {
protected:
    // A member is set up when gtest constructs the fixture, before the inherited SetUp runs. It is
    // destroyed after TearDown, so the environment stays Japanese for the whole test.
    qxtesting::ScopedEnvironment language{"LC_ALL", "ja_JP.UTF-8"};
};

TEST_F(OthersPageInJapaneseTest, ThePagesShowTheirJapaneseTexts) {
    AddOwnAccount(L"Facebook", L"me", L"Me");
    // The names that rightly stay in Latin letters are removed first; after that a run of four or
    // more such letters counts as leftover English. The other two conditions look for unfilled
    // template tags and for a %1 that received no argument.
    const std::wstring japanese =
        L"!/[A-Za-z]{4,}/.test(document.body.innerText.replace(/Facebook|mixi|Me/g, '')) && "
        L"document.documentElement.outerHTML.indexOf('<%') < 0 && "
        L"document.body.innerText.indexOf('%1') < 0";
    auto page = ShowOthers(L"Facebook|Others", L"input-account-url.html",
                           L"document.title === '\u307b\u304b\u306e\u4eba\u3092\u30d5\u30a9\u30ed\u30fc'");
    ASSERT_TRUE(page);
    EXPECT_EQ(Evaluate(*page, japanese), L"true") << Evaluate(*page, L"document.body.innerText");
    EXPECT_FALSE(SaveScreenshot("ja-newaccount-others-facebook").empty());
    // Without an own account the page's own texts name the site.
    page = ShowOthers(L"Mixi|Others", L"select-accounts-list.html",
                      L"document.title === '\u307b\u304b\u306e\u4eba\u3092\u30d5\u30a9\u30ed\u30fc' && "
                      L"!document.getElementById('no-own').hidden");
    ASSERT_TRUE(page);
    EXPECT_EQ(Evaluate(*page, japanese), L"true") << Evaluate(*page, L"document.body.innerText");
    // The check above strips the site's name before looking for English, so its presence has to be
    // tested separately.
    EXPECT_NE(Evaluate(*page, L"document.getElementById('no-own-text').textContent").find(L"mixi"),
              std::wstring::npos);
    EXPECT_FALSE(SaveScreenshot("ja-newaccount-others-mixi").empty());
}

} // namespace
