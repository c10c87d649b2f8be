// The sign-in page and the error page in the real browser, with the
// program's own builders and view actions: web sign-ins against the
// loopback provider, sign-in hosts that refuse or never answer, a site
// without credentials, a second Facebook account, and the folder site from
// the site list to the new account on the home page.
#include "app/pages/QXNewAccountView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/accounts/QXSyncFolderSites.h"
#include "app/pages/QXHomeView.h"
#include "app/pages/QXNewAccountErrorMessageView.h"
#include "app/pages/testing/AddAccountPagesFixture.h"
#include "app/pages/testing/ScriptLog.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/testing/QXTestHttpServer.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using hosttest::N;
using namespace std::chrono_literals;

class SignInPageTest : public pagetest::AddAccountPagesFixture {
protected:
    // The home page as the root, as in the program.
    void ShowHome() {
        ASSERT_EQ(world->views->ShowView(L"Home", L""), QXResult::Ok);
        auto home = ActiveBrowser();
        ASSERT_TRUE(home);
        ASSERT_TRUE(
            WaitForScript(*home, L"document.getElementById('home').classList.contains('home-filled')"));
    }
    // Shows "NewAccount" with `arguments` and waits until its own page shows
    // `state`.
    std::shared_ptr<IQXBrowser> ShowSignIn(const std::wstring& site, const std::wstring& state) {
        EXPECT_TRUE(
            AndWaitForFreshPage([&] { EXPECT_EQ(world->views->ShowView(L"NewAccount", site), QXResult::Ok); },
                                L"NewAccount(" + site + L")",
                                L"document.documentElement.getAttribute('data-sign-in') === " +
                                    ScriptStringLiteral(state) + L" && window.QXLocale !== undefined"))
            << N(site) << " " << N(state);
        return ActiveBrowser();
    }
    // The active page shows its failure state, its texts filled in.
    bool ShowsFailure() {
        auto page = ActiveBrowser();
        return page &&
               Evaluate(*page, L"document.documentElement.getAttribute('data-sign-in') === 'failed' && "
                               L"window.QXLocale !== undefined && "
                               L"!document.getElementById('state-failed').hidden") == L"true";
    }
    // The reasons the failure state shows, joined with commas.
    std::wstring ShownReasons(IQXBrowser& page) {
        return Evaluate(page, L"Array.prototype.filter.call(document.querySelectorAll('[data-reason]'), "
                              L"function (p) { return !p.hidden; }).map(function (p) { "
                              L"return p.getAttribute('data-reason'); }).join()");
    }
    // Requests for `path` that the browser made (the program's own HTTP
    // client does not say it is WebKit).
    std::size_t BrowserRequestsTo(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : provider.Requests()) {
            auto agent = request.headers.find("user-agent");
            count += request.path == path && agent != request.headers.end() &&
                     agent->second.find("AppleWebKit") != std::string::npos;
        }
        return count;
    }
};

TEST_F(SignInPageTest, AWebSiteSignsInInThePagesOwnBrowserAndEndsOnTheRootView) {
    struct Case {
        const wchar_t* site;
        const char* firstStep;     // the provider's first step of that sign-in
        const char* authorizePage; // shown in the page's browser
        const char* exchange;      // the token request that follows the user's consent
    };
    const Case cases[] = {
        {L"500px", "/v1/oauth/request_token", "/v1/oauth/authorize", "/v1/oauth/access_token"}, // OAuth 1.0a
        {L"OneDrive", "/logout.srf", "/oauth20_authorize.srf", "/oauth20_token.srf"},           // OAuth 2.0
    };
    ShowHome();
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.site));
        ASSERT_EQ(ExecuteAction((L"ShowView(NewAccount|" + std::wstring(c.site) + L")").c_str()),
                  QXResult::Ok);
        std::shared_ptr<IQXView> view;
        ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        std::wstring viewString;
        EXPECT_EQ(view->GetViewString(viewString), QXResult::Ok);
        EXPECT_EQ(viewString, L"NewAccount(" + std::wstring(c.site) + L")");
        // The sign-in page keeps the bar away in full screen.
        bool bar = true;
        EXPECT_EQ(view->Activate(bar), QXResult::Ok);
        EXPECT_FALSE(bar);
        view.reset();
        // The sign-in runs to its end (the provider serves no profile, so no
        // account comes of it) and returns to the root view.
        ASSERT_TRUE(RunUntil([&] { return RequestsTo(c.exchange) == 1 && Stack() == L"Home"; }, 60s))
            << N(Stack());
        EXPECT_EQ(RequestsTo(c.firstStep), 1u);
        EXPECT_EQ(RequestsTo(c.authorizePage), 1u);
        EXPECT_EQ(BrowserRequestsTo(c.authorizePage), 1u);
    }
    EXPECT_EQ(AccountCount(), 0);
}

TEST_F(SignInPageTest, WhileTheSignInIsOnItsWayThePageSaysSo) {
    // The provider holds its answer back: the page stays ours.
    ASSERT_TRUE(provider.Control("/control?decision=stall"));
    ShowHome();
    auto page = ShowSignIn(L"500px", L"opening");
    ASSERT_TRUE(page);
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('state-opening').hidden"), L"false");
    EXPECT_EQ(Evaluate(*page, L"document.getElementById('sign-in-title').textContent"),
              L"Add " + DisplayNameOf(L"500px"));
    ASSERT_TRUE(RunUntil([&] { return RequestsTo("/v1/oauth/request_token") == 1; }, 60s));
    EXPECT_FALSE(SaveScreenshot("signin-opening").empty());
    // Shown again from above, the page starts the sign-in again.
    ASSERT_EQ(world->views->ShowView(L"NewAccount", L""), QXResult::Ok);
    ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    ASSERT_TRUE(RunUntil([&] { return RequestsTo("/v1/oauth/request_token") == 2; }, 60s));
    EXPECT_EQ(Stack(), L"Home > NewAccount(500px)");
}

// Facebook's token comes in the address of its redirect and is held to the
// bound of every token: one within it signs in. One past it ends the
// sign-in as every failed sign-in ends: back on the root view, with no
// account, no failure page and nothing asked with the token.
TEST_F(SignInPageTest, AFacebookTokenPastTheBoundEndsOnTheRootViewAndOneWithinSignsIn) {
    const struct {
        std::size_t length;
        bool signsIn;
    } cases[] = {{kQXMaxTokenLength + 1, false}, {kQXMaxTokenLength, true}};
    ShowHome();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(provider.Control("/control?token_length=" + std::to_string(c.length)));
        const std::size_t dialogs = BrowserRequestsTo("/dialog/oauth");
        const std::size_t exchanges = RequestsTo("/oauth/access_token");
        ASSERT_EQ(ExecuteAction(L"ShowView(NewAccount|Facebook)"), QXResult::Ok);
        // Only the token handler takes the application back from the sign-in
        // page once the dialog has been asked.
        ASSERT_TRUE(RunUntil(
            [&] {
                return BrowserRequestsTo("/dialog/oauth") == dialogs + 1 && Stack() == L"Home" &&
                       AccountCount() == (c.signsIn ? 1 : 0);
            },
            60s))
            << N(Stack());
        if (c.signsIn) {
            // The whole token went on to the long-lived exchange.
            const auto requests = provider.Requests();
            const auto exchange = std::find_if(requests.rbegin(), requests.rend(), [](const auto& request) {
                return request.path == "/oauth/access_token";
            });
            ASSERT_NE(exchange, requests.rend());
            EXPECT_TRUE(exchange->query.ends_with("&fb_exchange_token=" + std::string(c.length, 't')));
            std::shared_ptr<IQXPhotoAccount> account;
            EXPECT_EQ(photos->FindAccount(L"Facebook", L"fb-1", account), QXResult::Ok);
            continue;
        }
        // It stays there: no failure page follows.
        RunFor(1s);
        EXPECT_EQ(Stack(), L"Home");
        EXPECT_EQ(RequestsTo("/oauth/access_token"), exchanges);
        EXPECT_EQ(AccountCount(), 0);
    }
}

// With the keys set and the sign-in host out of reach, the page says so in
// the program's style, whatever the engine or the token request met, within
// the timeouts of the settings (shortened here), and offers the way back and
// "try again"; once the host answers, "try again" takes the sign-in on.
TEST_F(SignInPageTest, ASignInHostOutOfReachShowsTheErrorPageAndTryAgainGoesOnOnceItAnswers) {
    struct Case {
        const wchar_t* site;
        const wchar_t* role;   // the host setting of the site's first step
        bool silent;           // takes connections and never answers, else refuses them
        const wchar_t* reason; // the reason the page gives
        const char* next;      // the page the browser asks for once the host answers
    };
    const Case cases[] = {
        // OAuth 1.0a: the request token first, by the program's own client.
        {L"Flickr", L"flickrWeb", false, L"unreachable", "/logout.gne"},
        {L"Flickr", L"flickrWeb", true, L"unreachable", "/logout.gne"},
        // OAuth 2.0: the engine opens the site's first page itself.
        {L"Dropbox", L"dropboxWeb", false, L"unreachable", "/logout"},
        {L"Dropbox", L"dropboxWeb", true, L"timeout", "/logout"},
    };
    std::shared_ptr<IQXPreferenceService> preferences;
    ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
    ShowHome();
    const auto failed = [&] { return ShowsFailure(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.site) + (c.silent ? " silent" : " refusing"));
        oauthtest::LoopbackGate gate;
        ASSERT_TRUE(gate.Open());
        if (c.silent) {
            ASSERT_TRUE(gate.Listen());
        }
        SetPreference(std::wstring(L"glimmerBox.oauth.host.") + c.role, gate.Host());
        // A refusing host is never left to the page's timeout, however slow
        // the machine; the silent one is cut by it, or by the request's own
        // timeout when the program asks it first. Only the host out of reach
        // is asked until it answers, so nothing else meets these.
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.signIn.pageTimeoutSeconds", c.silent ? 3 : 20),
                  QXResult::Ok);
        ASSERT_EQ(preferences->SetInteger(L"vantile.httpClient.requestTimeoutSeconds", 4), QXResult::Ok);
        const std::wstring name = DisplayNameOf(c.site);
        const std::wstring signIn = L"NewAccount(" + std::wstring(c.site) + L")";

        // Twice: the way back first, then "try again".
        for (bool back : {true, false}) {
            // When the silent host is asked: a connection waits at the gate.
            std::size_t waiting = gate.WaitingConnections();
            std::optional<std::chrono::steady_clock::time_point> asked;
            const auto failedNotingTheAsk = [&] {
                const std::size_t now = gate.WaitingConnections();
                if (!asked && now > waiting)
                    asked = std::chrono::steady_clock::now();
                waiting = now;
                return failed();
            };
            ASSERT_EQ(ExecuteAction((L"ShowView(NewAccount|" + std::wstring(c.site) + L")").c_str()),
                      QXResult::Ok);
            ASSERT_TRUE(RunUntilPageAnswers(failedNotingTheAsk, 60s))
                << N(Stack()) << ", the page: "
                << (ActiveBrowser()
                        ? N(Evaluate(
                              *ActiveBrowser(),
                              L"location.href + ' ' + document.documentElement.getAttribute('data-sign-in') "
                              L"+ ' ' + document.readyState + ' ' + (window.QXLocale !== undefined)"))
                        : std::string("no page"));
            // A silent host is given up far sooner after its ask than the
            // defaults (30 s) would: the shortened timeouts ended it. Timed
            // from the ask, not from the action, as the pages before and
            // after it take what a loaded machine gives them. A refusing
            // host is given up at once: its reason is not the page's timeout.
            if (c.silent) {
                ASSERT_TRUE(asked) << "the host was never asked";
                EXPECT_LT(std::chrono::steady_clock::now() - *asked, 25s);
            }
            auto page = ActiveBrowser();
            ASSERT_TRUE(page);
            EXPECT_EQ(Stack(), L"Home > " + signIn);
            EXPECT_EQ(Evaluate(*page, L"document.getElementById('failed-heading').textContent"),
                      L"The sign-in page of " + name + L" could not be opened");
            EXPECT_EQ(ShownReasons(*page), c.reason);
            EXPECT_EQ(Evaluate(*page, L"document.body.innerText.indexOf('{site}')"), L"-1");
            EXPECT_EQ(Evaluate(*page, L"document.getElementById('state-opening').hidden"), L"true");
            // The way on has the keyboard; both ways are there to see.
            EXPECT_EQ(Evaluate(*page, L"document.activeElement.id"), L"sign-in-retry");
            EXPECT_EQ(Evaluate(*page,
                               L"document.getElementById('sign-in-retry').offsetParent !== null && "
                               L"document.getElementById('sign-in-failed-back').offsetParent !== null"),
                      L"true");
            if (&c == cases && back) {
                EXPECT_FALSE(SaveScreenshot("signin-failed").empty());
            }
            if (back) {
                ASSERT_TRUE(Click(*page, L"#sign-in-failed-back"));
                ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home"; })) << N(Stack());
                continue;
            }
            // The host comes up at the same address; the sign-in goes on from
            // the start.
            // From here on the provider answers (a server of its own, which a
            // loaded machine slows down): its requests and pages get the
            // time such a machine needs, not the short limits above.
            gate.ForwardTo(provider.Port());
            ASSERT_EQ(preferences->SetInteger(L"glimmerBox.signIn.pageTimeoutSeconds", 60), QXResult::Ok);
            ASSERT_EQ(preferences->SetInteger(L"vantile.httpClient.requestTimeoutSeconds", 60), QXResult::Ok);
            const std::size_t before = BrowserRequestsTo(c.next);
            ASSERT_TRUE(Click(*page, L"#sign-in-retry"));
            ASSERT_TRUE(RunUntil([&] { return BrowserRequestsTo(c.next) > before; }, 120s)) << N(Stack());
            EXPECT_EQ(Stack(), L"Home > " + signIn);
            EXPECT_TRUE(RunUntilPageAnswers([&] { return !failed(); }, 120s));
        }
        ASSERT_EQ(world->views->ReturnRootView(), QXResult::Ok);
        oauthtest::PointSignInHostsAt(
            provider, [&](const std::wstring& key, const std::wstring& value) { SetPreference(key, value); });
    }
    EXPECT_EQ(AccountCount(), 0);
}

// What the engine met on the way to the site's first page decides the
// words of the failure state, in each language: a host that refuses or
// breaks off the connection (in the TLS handshake too) or a redirect to
// such a host or to a port that no browser may use could not be reached; only a certificate that is not
// trusted is named as such; a host that never answers did not answer in time; and a redirect to an address
// the program itself turns away (an action link, which never runs from there) fails too.
class SignInReasonTest : public SignInPageTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The program's own texts are read at start-up: the language is set first.
    qxtesting::ScopedEnvironment language{"LC_ALL",
                                          std::string(GetParam()) == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8"};

    // The words of `reason` in the shipped texts of the language, for the site.
    std::wstring ReasonWords(const std::wstring& reason, const std::wstring& site) {
        std::ifstream in(pagetest::ShippedResources() / "locales" / GetParam() /
                         "templates/Glimmerbox/views/NewAccount/sign-in.json");
        const std::string json((std::istreambuf_iterator<char>(in)), {});
        rapidjson::Document texts;
        const std::string key = "signin.failed." + ToUTF8(reason);
        if (texts.Parse(json.c_str()).HasParseError() || !texts.HasMember("texts") ||
            !texts["texts"].HasMember(key.c_str()) || !texts["texts"][key.c_str()].IsString())
            return L"<no text for " + reason + L">";
        std::wstring words = ToWide(texts["texts"][key.c_str()].GetString());
        for (std::size_t at = words.find(L"{site}"); at != std::wstring::npos; at = words.find(L"{site}"))
            words.replace(at, 6, site);
        return words;
    }
};

TEST_P(SignInReasonTest, EachFailureShowsTheWordsOfItsReason) {
    oauthtest::LoopbackGate refusing, silent, resetting;
    ASSERT_TRUE(refusing.Open());
    ASSERT_TRUE(silent.Open() && silent.Listen());
    ASSERT_TRUE(resetting.Open());
    resetting.ResetAfterHello();
    // A host whose certificate nobody trusts.
    const fs::path strangerFolder = signIns.Path() / "stranger";
    fs::create_directories(strangerFolder);
    qxtesting::TestCertificate strangerCertificate;
    ASSERT_TRUE(qxtesting::MakeTestCertificate(strangerFolder, strangerCertificate));
    qxtesting::QXTestHttpServer stranger;
    ASSERT_TRUE(stranger.Start(&strangerCertificate));

    struct Case {
        const char* what;
        std::wstring host;  // the host of the site's first page
        std::string detour; // where that host sends the browser on with a 302, if anywhere
        const wchar_t* reason;
    };
    // Only the host that never answers meets the page's timeout: the others
    // get one long enough for loopback hosts on a loaded machine, so what
    // they show is their own failure and never a timeout.
    constexpr std::int32_t kPatientSeconds = 90, kSilentSeconds = 5;
    const Case cases[] = {
        {"refused", refusing.Host(), "", L"unreachable"},
        {"reset in the TLS handshake", resetting.Host(), "", L"unreachable"},
        {"no answer", silent.Host(), "", L"timeout"},
        {"redirect to a refusing host", provider.Host(), "http://" + ToUTF8(refusing.Host()) + "/sign-in",
         L"unreachable"},
        {"redirect to a port no browser may use", provider.Host(), "http://127.0.0.1:0/sign-in",
         L"unreachable"},
        {"untrusted certificate", L"127.0.0.1:" + std::to_wstring(stranger.Port()), "", L"certificate"},
        {"redirect to an action link", provider.Host(), ToUTF8(kQXActionLinkPrefix) + "ReturnRootView",
         L"other"},
    };
    std::shared_ptr<IQXPreferenceService> preferences;
    ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
    ShowHome();
    const std::wstring name = DisplayNameOf(L"Dropbox");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring detour;
        ASSERT_TRUE(EncodeURL(ToWide(c.detour), detour));
        ASSERT_TRUE(provider.Control("/control?detour=" + ToUTF8(detour)));
        SetPreference(L"glimmerBox.oauth.host.dropboxWeb", c.host);
        const bool silentHost = std::wstring_view(c.reason) == L"timeout";
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.signIn.pageTimeoutSeconds",
                                          silentHost ? kSilentSeconds : kPatientSeconds),
                  QXResult::Ok);
        ASSERT_EQ(ExecuteAction(L"ShowView(NewAccount|Dropbox)"), QXResult::Ok);
        ASSERT_TRUE(RunUntilPageAnswers([&] { return ShowsFailure(); }, 150s)) << N(Stack());
        auto page = ActiveBrowser();
        ASSERT_TRUE(page);
        EXPECT_EQ(ShownReasons(*page), c.reason);
        EXPECT_EQ(Evaluate(*page, L"document.querySelector('[data-reason]:not([hidden])').textContent"),
                  ReasonWords(c.reason, name));
        EXPECT_EQ(Stack(), L"Home > NewAccount(Dropbox)");
        ASSERT_EQ(world->views->ReturnRootView(), QXResult::Ok);
    }
    EXPECT_TRUE(provider.Control("/control?detour="));
    EXPECT_EQ(AccountCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SignInReasonTest, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST_F(SignInPageTest, WithoutCredentialsThePageSaysSoAndNothingIsSent) {
    struct Case {
        const wchar_t* site;
        const wchar_t* credential;
        bool touch;
    };
    const Case cases[] = {
        {L"Flickr", L"glimmerBox.oauth.Flickr.consumerKey", false},
        // In the touch mode every button is large enough for a finger.
        {L"Dropbox", L"glimmerBox.oauth.Dropbox.clientSecret", true},
    };
    ShowHome();
    ASSERT_EQ(world->views->ShowView(L"NewAccount", L""), QXResult::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.site));
        SetPreference(c.credential, L"");
        std::shared_ptr<IQXThemeService> theme;
        ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
        ASSERT_EQ(theme->EnableTouchUI(c.touch), QXResult::Ok);
        auto page = ShowSignIn(c.site, L"unavailable");
        ASSERT_TRUE(page);
        const std::wstring name = DisplayNameOf(c.site);
        EXPECT_EQ(Evaluate(*page, L"document.getElementById('unavailable-heading').textContent"),
                  L"Signing in to " + name + L" is not set up");
        EXPECT_EQ(Evaluate(*page, L"document.getElementById('state-unavailable').hidden"), L"false");
        EXPECT_EQ(Evaluate(*page, L"document.getElementById('state-opening').hidden"), L"true");
        if (c.touch) {
            EXPECT_EQ(Evaluate(*page, L"Array.prototype.every.call(document.querySelectorAll('button'), "
                                      L"function (b) { return b.offsetParent === null || "
                                      L"b.getBoundingClientRect().height >= 48; })"),
                      L"true");
        }
        // Keyboard: the way back has the focus, and takes the user to the list.
        EXPECT_EQ(Evaluate(*page, L"document.activeElement.id"), L"sign-in-back");
        if (&c == cases) {
            EXPECT_FALSE(SaveScreenshot("signin-unavailable").empty());
        }
        ASSERT_TRUE(Click(*page, L"#sign-in-back"));
        ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home > NewAccount(List)"; })) << N(Stack());
    }
    RunFor(300ms);
    EXPECT_TRUE(provider.Requests().empty());
}

TEST_F(SignInPageTest, ASecondFacebookAccountOpensTheErrorPageInsteadOfTheSignIn) {
    ShowHome();
    ASSERT_EQ(world->views->ShowView(L"NewAccount", L""), QXResult::Ok);
    pagetest::AddOwnAccount(*photos, L"Facebook", L"me");
    ASSERT_EQ(ExecuteAction(L"ShowView(NewAccount|Facebook)"), QXResult::Ok);
    // The sign-in page stepped back and the error page took its place.
    ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home > NewAccount(List) > NewAccount"; })) << N(Stack());
    std::shared_ptr<IQXView> view;
    ASSERT_EQ(world->views->GetActiveView(view), QXResult::Ok);
    ASSERT_TRUE(std::dynamic_pointer_cast<QXNewAccountErrorMessageView>(view));
    auto page = std::dynamic_pointer_cast<IQXBrowser>(view);
    const std::wstring name = DisplayNameOf(L"Facebook");
    ASSERT_TRUE(WaitForScript(*page, L"document.getElementById('message-heading').textContent === " +
                                         ScriptStringLiteral(name + L" takes one account only")));
    EXPECT_EQ(Evaluate(*page, L"document.body.innerText.indexOf('{site}')"), L"-1");
    EXPECT_FALSE(SaveScreenshot("newaccount-error").empty());
    EXPECT_TRUE(provider.Requests().empty());
    EXPECT_EQ(AccountCount(), 1);
    // Its way back leads to the site list.
    ASSERT_TRUE(Click(*page, L"#message-back"));
    ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home > NewAccount(List)"; })) << N(Stack());

    // Without the account, Facebook's sign-in starts.
    ASSERT_EQ(photos->RemoveAccount(L"Facebook", L"me", false), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"ShowView(NewAccount|Facebook)"), QXResult::Ok);
    EXPECT_EQ(Stack(), L"Home > NewAccount(List) > NewAccount(Facebook)");
    ASSERT_TRUE(RunUntil([&] { return !provider.Requests().empty(); }, 60s));
}

TEST_F(SignInPageTest, TheErrorPageNamesTheSiteInEveryCompletedDocumentAndItsTextsOncePerLoad) {
    auto page = std::make_shared<QXNewAccountErrorMessageView>(L"Bob's \"site\" </script>");
    pagetest::ScriptLog browser;
    auto asBrowser = std::shared_ptr<IQXBrowser>(&browser, [](IQXBrowser*) {});
    const std::wstring url = L"file:///templates/Glimmerbox/views/Message/index.html";
    EXPECT_EQ(page->OnDocumentComplete(asBrowser, L"about:blank"), QXResult::Ok);
    EXPECT_TRUE(browser.scripts.empty());
    EXPECT_EQ(page->OnDocumentComplete(asBrowser, url), QXResult::Ok);
    ASSERT_EQ(browser.scripts.size(), 2u); // the texts, then the site's name
    EXPECT_TRUE(browser.Ran(L"message.heading"));
    EXPECT_NE(browser.scripts[1].find(ScriptStringLiteral(L"Bob's \"site\" </script>")), std::wstring::npos);
    EXPECT_EQ(page->OnDocumentComplete(asBrowser, url), QXResult::Ok);
    ASSERT_EQ(browser.scripts.size(), 3u);
    EXPECT_EQ(browser.scripts[2], browser.scripts[1]);
}

class FolderSignInTest : public SignInPageTest {};

TEST_F(FolderSignInTest, TheChosenFolderBecomesAnAccountOnTheHomePage) {
    const fs::path trip = signIns.Path() / "Trip to the sea";
    fs::create_directories(trip);
    ShowHome();
    int asked = 0;
    bool cancel = true;
    // The picker is modal: while it is open the page behind it shows what to
    // do, as the test sees before it answers.
    QXPhotoSiteFolder::SetChooser([&](const LQXPath&, LQXPath& chosen) {
        ++asked;
        auto page = ActiveBrowser();
        EXPECT_TRUE(page && WaitForScript(*page, L"document.documentElement.getAttribute('data-sign-in') === "
                                                 L"'folder' && window.QXLocale !== undefined"));
        if (asked == 1) {
            EXPECT_FALSE(SaveScreenshot("signin-folder").empty());
        }
        if (cancel)
            return false;
        chosen = LQXPath(ToWide(trip.string()));
        return true;
    });
    for (bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "chosen");
        cancel = cancelled;
        ASSERT_TRUE(AndWaitForFreshPage(
            [&] { EXPECT_EQ(world->views->ShowView(L"NewAccount", L""), QXResult::Ok); }, L"NewAccount(List)",
            L"document.querySelector('[data-site=\"Folder\"]') !== null"));
        auto sites = ActiveBrowser();
        ASSERT_TRUE(sites);
        const int before = asked;
        ASSERT_TRUE(Click(*sites, L"[data-site=\"Folder\"]"));
        // The picker runs inside this wait, with a wait of its own and a
        // screenshot, which takes its turn at the screen behind other tests
        // (a slideshow's look holds it for as long as it takes): the way
        // home is timed from the picker's answer.
        ASSERT_TRUE(RunUntil([&] { return asked > before; }, 60s)) << "the picker never opened";
        ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home"; }, 60s)) << N(Stack());
    }
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(AccountCount(), 1);
    auto home = ActiveBrowser();
    ASSERT_TRUE(home);
    ASSERT_TRUE(WaitForScript(*home, L"document.querySelectorAll('.home-item').length === 1"));
    EXPECT_EQ(Evaluate(*home, L"document.querySelector('.home-name').textContent"), L"Trip to the sea");
    EXPECT_FALSE(SaveScreenshot("home-after-folder").empty());
}

// A sync-folder site on this computer: the page says that the program
// looks for the folder (no window to pick it in), and when it is not found
// the titled message names the setting that names the client's folder; the
// page and the message agree, in both languages.
TEST_F(FolderSignInTest, ASyncFolderSiteSaysWhichSettingNamesItsFolder) {
    const struct {
        const wchar_t* site;
        const wchar_t* setting;
    } cases[] = {
        {L"WinGoogleDrive", L"glimmerBox.syncFolder.googleDrive.clientFolder"},
        {L"WiniCloudPhotos", L"glimmerBox.syncFolder.iCloudPhotos.database"},
    };
    ShowHome();
    std::vector<std::wstring> notices;
    std::wstring pageText;
    QXSyncFolderSiteBase::SetErrorNotice([&](const std::wstring& text) {
        // The message is modal: the page behind it is what the user sees with it.
        auto page = ActiveBrowser();
        EXPECT_TRUE(page && WaitForScript(*page, L"document.documentElement.getAttribute('data-sign-in') === "
                                                 L"'syncfolder' && window.QXLocale !== undefined"));
        if (page)
            pageText = Evaluate(*page, L"document.querySelector('[data-state=\"syncfolder\"]').innerText");
        if (notices.empty() && pageText.find(L"Google") != std::wstring::npos) {
            EXPECT_FALSE(SaveScreenshot("signin-syncfolder").empty());
        }
        notices.push_back(text);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.site));
        notices.clear();
        ASSERT_EQ(ExecuteAction((L"ShowView(NewAccount|" + std::wstring(c.site) + L")").c_str()),
                  QXResult::Ok);
        // The message runs inside this wait, with a wait and a screenshot of
        // its own (see above): the way home is timed from its answer.
        ASSERT_TRUE(RunUntil([&] { return !notices.empty(); }, 60s)) << "no message came";
        ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home"; }, 60s)) << N(Stack());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(c.setting), std::wstring::npos) << N(notices[0]);
        EXPECT_EQ(pageText.find(L"window that opened"), std::wstring::npos) << N(pageText);
        EXPECT_NE(pageText.find(DisplayNameOf(c.site)), std::wstring::npos) << N(pageText);
        EXPECT_NE(pageText.find(L"setting"), std::wstring::npos) << N(pageText);
    }
    QXSyncFolderSiteBase::SetErrorNotice({});
    EXPECT_EQ(AccountCount(), 0);
    // The Japanese message names the same settings.
    std::ifstream in(pagetest::ShippedResources() / "locales/ja/templates/Glimmerbox/Strings.dtd");
    const std::string japanese((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& c : cases)
        EXPECT_NE(japanese.find(ToUTF8(c.setting)), std::string::npos) << N(c.setting);
}

// A sync-folder site whose setting names the client's real folder or
// database: the page stays with the user while a worker looks at them (the
// UI thread never does: the check aborts the test there) and the folder
// becomes the site's account on the home page, with no error text.
TEST_F(FolderSignInTest, ASyncFolderSiteFindsItsFolderOffTheUiThreadAndBecomesAnAccount) {
    const fs::path client = signIns.Path() / "DriveFS";
    const fs::path drive = signIns.Path() / "My Drive";
    const fs::path icloud = signIns.Path() / "iCloud Photos";
    fs::create_directories(client / "user_default");
    fs::create_directories(drive);
    fs::create_directories(icloud);
    const auto makeDatabase = [](const fs::path& file, const std::vector<std::string>& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        for (const auto& statement : statements)
            ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    };
    makeDatabase(
        client / "user_default/sync_config.db",
        {"create table data (entry_key text, data_key text, data_value text)",
         "insert into data values ('local_sync_root_path', 'value', '\\\\?\\" + drive.string() + "')"});
    makeDatabase(signIns.Path() / "local.db",
                 {"create table Library (uploadpath text)",
                  "insert into Library values ('" + icloud.string() + "/Uploads')"});
    SetPreference(L"glimmerBox.syncFolder.googleDrive.clientFolder", ToWide(client.string()));
    SetPreference(L"glimmerBox.syncFolder.iCloudPhotos.database",
                  ToWide((signIns.Path() / "local.db").string()));
    const struct {
        const wchar_t* site;
        fs::path folder;
    } cases[] = {{L"WinGoogleDrive", drive}, {L"WiniCloudPhotos", icloud}};
    ShowHome();
    std::vector<std::wstring> notices;
    QXSyncFolderSiteBase::SetErrorNotice([&](const std::wstring& text) { notices.push_back(text); });
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.site));
        ASSERT_EQ(ExecuteAction((L"ShowView(NewAccount|" + std::wstring(c.site) + L")").c_str()),
                  QXResult::Ok);
        ASSERT_TRUE(RunUntil([&] { return Stack() == L"Home"; }, 60s)) << N(Stack());
        std::shared_ptr<IQXPhotoAccount> account;
        ASSERT_EQ(photos->FindAccount(c.site, c.site, account), QXResult::Ok);
        std::wstring root;
        EXPECT_EQ(account->GetData(L"RootFolder", root), QXResult::Ok);
        EXPECT_EQ(ToUTF8(root), c.folder.string());
    }
    QXSyncFolderSiteBase::SetErrorNotice({});
    EXPECT_TRUE(notices.empty()) << N(notices.empty() ? L"" : notices[0]);
    EXPECT_EQ(AccountCount(), 2);
}

// A sync-folder site's page that the user left before the look at the
// client's database answered (a database whose open waits, as on a share
// whose server is slow) takes no answer: nothing is added, no message
// shows, and the page the user went to stays. Shown again and again while
// the look waits, the page takes one answer, once.
TEST_F(FolderSignInTest, ASyncFolderPageLeftBeforeItsLookAnswersTakesNoAnswer) {
    // A FIFO: its open waits until a writer comes; then it reads as an
    // empty database, which names no folder.
    const fs::path database = signIns.Path() / "local.db";
    ASSERT_EQ(mkfifo(database.c_str(), 0600), 0);
    SetPreference(L"glimmerBox.syncFolder.iCloudPhotos.database", ToWide(database.string()));
    std::shared_ptr<IQXThreadService> service;
    ASSERT_EQ(GetThreadService(service), QXResult::Ok);
    auto* threads = dynamic_cast<QXThreadService*>(service.get());
    ASSERT_NE(threads, nullptr);
    // Lets the looks that wait in the open now go on; false when none waits.
    const auto letGo = [&] {
        const int writer = ::open(database.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            return false;
        ::close(writer);
        return true;
    };
    const auto answer = [&] { return RunUntil(letGo, 60s); };
    std::vector<std::wstring> notices;
    QXSyncFolderSiteBase::SetErrorNotice([&](const std::wstring& text) { notices.push_back(text); });
    const auto showSignIn = [&] {
        return RunUntilPageAnswers([&] {
            std::wstring shown;
            auto page = ActiveBrowser(&shown);
            return page && shown == L"NewAccount(WiniCloudPhotos)" &&
                   Evaluate(*page,
                            L"document.documentElement.getAttribute('data-sign-in') === 'syncfolder'") ==
                       L"true";
        });
    };
    ShowHome();

    ASSERT_EQ(ExecuteAction(L"ShowView(NewAccount|WiniCloudPhotos)"), QXResult::Ok);
    ASSERT_TRUE(showSignIn());
    ASSERT_TRUE(Show(L"About", L"true")) << N(Stack());
    ASSERT_TRUE(answer()) << "the site never looked at its database";
    ASSERT_TRUE(RunUntil([&] { return threads->GetThreadCount() == 0; }, 60s)) << "the look never ended";
    RunFor(500ms); // what an answer queues
    EXPECT_TRUE(notices.empty()) << N(notices.empty() ? L"" : notices[0]);
    std::wstring shown;
    EXPECT_TRUE(ActiveBrowser(&shown));
    EXPECT_EQ(shown, L"About") << N(Stack());
    EXPECT_EQ(AccountCount(), 0);

    // Back, away and back again while the look waits: one answer, to the
    // page shown last.
    ASSERT_EQ(ExecuteAction(L"PreviousView"), QXResult::Ok);
    ASSERT_TRUE(showSignIn());
    ASSERT_TRUE(Show(L"About", L"true")) << N(Stack());
    ASSERT_EQ(ExecuteAction(L"PreviousView"), QXResult::Ok);
    ASSERT_TRUE(showSignIn());
    ASSERT_TRUE(answer()) << "the site never looked at its database";
    // A show that came after the first look had waited its hold looked
    // again, and that look may reach the open only now: let go until every
    // look has ended.
    ASSERT_TRUE(RunUntil(
        [&] {
            (void)letGo(); // none waiting is fine: the looks may be done
            return threads->GetThreadCount() == 0 && Stack() == L"Home";
        },
        60s))
        << N(Stack());
    RunFor(500ms);
    EXPECT_EQ(notices.size(), 1u);
    QXSyncFolderSiteBase::SetErrorNotice({});
    EXPECT_EQ(AccountCount(), 0);
}

} // namespace
