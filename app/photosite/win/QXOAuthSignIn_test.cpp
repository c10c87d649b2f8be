// Whole sign-ins in the real browser against the loopback provider: OAuth
// 1.0a (request token, authorise page, access token, each signature checked
// by the provider with python3-oauthlib) and OAuth 2.0 (sign-out page,
// authorise page sending the browser on to the redirect address, code
// exchange). The redirect address is a second, plain-HTTP server that must
// never hear of the verifier or code.
#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

using namespace std::chrono_literals;

namespace {

using Report = oauthtest::RecordingTokenHandler::Report;

using TokenRecorder = oauthtest::RecordingTokenHandler;

// The page of the sign-ins, which also writes down every failure that it is
// asked to show (ReportNavigateError), whoever handles its events then.
class SignInPage : public hosttest::RecordingPage {
public:
    QXResult ReportNavigateError(const std::wstring& url, QXNavigateError error) override {
        told.emplace_back(url, error);
        return RecordingPage::ReportNavigateError(url, error);
    }
    std::vector<std::pair<std::wstring, QXNavigateError>> told;
};

class SignInTest : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        registry.Start();
        registry.StartProvider();
        // Started on their own: starting every service would read the
        // preferences again and lose the hosts set above.
        auto messages = std::make_shared<QXWinMFCMessageCallbackService>();
        auto threads = std::make_shared<QXThreadService>();
        ASSERT_EQ(messages->Initialize(), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        // The page after a sign-out is on a host of its own, as it is at the
        // service; on the sign-in host every page would count as signed out.
        std::wstring port = registry.provider.Host().substr(registry.provider.Host().find(L':'));
        registry.SetPreference(L"glimmerBox.oauth.host.msnPortal", L"localhost" + port);
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
        // The browser trusts the provider's test certificate for loopback.
        std::string error;
        ASSERT_TRUE(hosttest::TrustCertificateOnLoopback(registry.provider.Certificate().certificate, error))
            << error;
        page = std::make_shared<SignInPage>();
        ASSERT_EQ(page->Open(), QXResult::Ok);
    }
    void TearDown() override {
        if (page)
            (void)page->Destroy({}); // the page goes either way
        page.reset();
        registry.Stop();
        HostFixture::TearDown();
    }

    // Waits for the one report, then a while longer for a second that must
    // not come.
    std::vector<Report> AwaitReports(const std::shared_ptr<TokenRecorder>& recorder) {
        EXPECT_TRUE(RunUntil([&] { return !recorder->reports.empty(); }, 60s)) << "no OnToken";
        RunFor(500ms);
        return recorder->reports;
    }
    // One sign-in of `site` through `service` (either OAuth service); its
    // reports.
    template <typename Service> std::vector<Report> SignIn(Service& service, const wchar_t* site) {
        auto recorder = std::make_shared<TokenRecorder>();
        EXPECT_EQ(service.StartAuthorization(site, page, recorder), QXResult::Ok);
        return AwaitReports(recorder);
    }
    std::size_t RequestsTo(const std::string& path) {
        std::size_t count = 0;
        for (auto& request : registry.provider.Requests())
            count += request.path == path;
        return count;
    }
    // Nothing reached the plain redirect host.
    void ExpectNothingAtTheRedirectHost() {
        for (auto& request : registry.provider.Requests())
            EXPECT_NE(request.server, "plain") << request.path << "?" << request.query;
    }

    oauthtest::OAuthRegistry registry;
    std::shared_ptr<SignInPage> page;
};

TEST_F(SignInTest, OAuth10SignInEndsInOneTokenAndTheVerifierNeverTravels) {
    auto recorder = std::make_shared<TokenRecorder>();
    ASSERT_EQ(registry.oauth10->StartAuthorization(L"500px", page, recorder), QXResult::Ok);
    auto reports = AwaitReports(recorder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Report(L"at+1", L"ats-1", true));
    EXPECT_EQ(RequestsTo("/v1/oauth/request_token"), 1u);
    EXPECT_EQ(RequestsTo("/v1/oauth/access_token"), 1u);
    ExpectNothingAtTheRedirectHost();
}

TEST_F(SignInTest, OAuth10DenialIsARefusal) {
    ASSERT_TRUE(registry.provider.Control("/control?decision=deny"));
    auto recorder = std::make_shared<TokenRecorder>();
    ASSERT_EQ(registry.oauth10->StartAuthorization(L"500px", page, recorder), QXResult::Ok);
    auto reports = AwaitReports(recorder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Report(L"", L"", false));
    EXPECT_EQ(RequestsTo("/v1/oauth/access_token"), 0u);
    ExpectNothingAtTheRedirectHost();
}

TEST_F(SignInTest, OAuth20SignInPassesTheSignOutPageAndTheCodeNeverTravels) {
    auto recorder = std::make_shared<TokenRecorder>();
    ASSERT_EQ(registry.oauth20->StartAuthorization(L"OneDrive", page, recorder), QXResult::Ok);
    auto reports = AwaitReports(recorder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Report(L"at-1", L"rt-1", true));
    EXPECT_EQ(RequestsTo("/logout.srf"), 1u);
    EXPECT_EQ(RequestsTo("/oauth20_authorize.srf"), 1u);
    EXPECT_EQ(RequestsTo("/oauth20_token.srf"), 1u);
    ExpectNothingAtTheRedirectHost();
}

TEST_F(SignInTest, OAuth20WrongStateAndDenialAreRefusals) {
    for (const char* decision : {"wrongstate", "deny"}) {
        SCOPED_TRACE(decision);
        ASSERT_TRUE(registry.provider.Control(std::string("/control?decision=") + decision));
        auto recorder = std::make_shared<TokenRecorder>();
        ASSERT_EQ(registry.oauth20->StartAuthorization(L"OneDrive", page, recorder), QXResult::Ok);
        auto reports = AwaitReports(recorder);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], Report(L"", L"", false));
    }
    // A refused sign-in asks for no token.
    EXPECT_EQ(RequestsTo("/oauth20_token.srf"), 0u);
    ExpectNothingAtTheRedirectHost();
}

// The services answer the authorise step with an HTTP 302 to the redirect
// address: the sign-ins end the same way, and the redirect host still never
// hears of the verifier or the code.
TEST_F(SignInTest, AnAuthoriseStepAnsweredWithHttp302EndsTheSameWay) {
    ASSERT_TRUE(registry.provider.Control("/control?redirect=302"));
    EXPECT_EQ(SignIn(*registry.oauth10, L"500px"), std::vector<Report>{Report(L"at+1", L"ats-1", true)});
    EXPECT_EQ(SignIn(*registry.oauth20, L"OneDrive"), std::vector<Report>{Report(L"at-1", L"rt-1", true)});
    EXPECT_EQ(RequestsTo("/v1/oauth/access_token"), 1u);
    EXPECT_EQ(RequestsTo("/oauth20_token.srf"), 1u);
    // Refused by a 302 as well: no token is asked for.
    ASSERT_TRUE(registry.provider.Control("/control?decision=deny"));
    EXPECT_EQ(SignIn(*registry.oauth20, L"OneDrive"), std::vector<Report>{Report(L"", L"", false)});
    EXPECT_EQ(RequestsTo("/oauth20_token.srf"), 1u);
    ExpectNothingAtTheRedirectHost();
}

// Every token is held to one bound, whether it comes in the address of
// Facebook's redirect or in the answer of a code exchange. A token at the
// bound signs in whole; one past it ends either sign-in the same way: one
// failed report (after which the token handler takes the application back
// to the root view) and no failure for the page to show.
TEST_F(SignInTest, ATokenPastTheBoundEndsTheSignInOneWayWhereverItComes) {
    struct Case {
        const wchar_t* site;
        const char* control; // what sets the length of the token the sign-in brings back
        std::size_t length;
        const wchar_t* refreshToken;
    };
    const Case cases[] = {
        {L"Facebook", "token_length", kQXMaxTokenLength, L""},
        {L"Facebook", "token_length", kQXMaxTokenLength + 1, L""},
        {L"OneDrive", "exchange_token_length", kQXMaxTokenLength, L"rt-1"},
        {L"OneDrive", "exchange_token_length", kQXMaxTokenLength + 1, L"rt-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hosttest::N(c.site) + " " + std::to_string(c.length));
        ASSERT_TRUE(
            registry.provider.Control("/control?" + std::string(c.control) + "=" + std::to_string(c.length)));
        const auto reports = SignIn(*registry.oauth20, c.site);
        ASSERT_EQ(reports.size(), 1u);
        // Compared by size: a failure shows no page of t's.
        const auto& [access, refresh, ok] = reports[0];
        const bool signsIn = c.length <= kQXMaxTokenLength;
        EXPECT_EQ(ok, signsIn);
        EXPECT_EQ(access.size(), signsIn ? c.length : 0u);
        EXPECT_EQ(access == std::wstring(c.length, L't'), signsIn);
        EXPECT_EQ(refresh, signsIn ? c.refreshToken : L"");
        EXPECT_TRUE(page->told.empty());
    }
    EXPECT_EQ(RequestsTo("/connect/login_success.html"), 0u);
    ExpectNothingAtTheRedirectHost();
}

TEST_F(SignInTest, WithoutCredentialsNothingIsSentAndTheBrowserStays) {
    registry.SetPreference(L"glimmerBox.oauth.500px.consumerKey", L"");
    registry.SetPreference(L"glimmerBox.oauth.OneDrive.clientId", L"");
    auto recorder = std::make_shared<TokenRecorder>();
    EXPECT_EQ(registry.oauth10->StartAuthorization(L"500px", page, recorder), QXResult::NotAvailable);
    EXPECT_EQ(registry.oauth20->StartAuthorization(L"OneDrive", page, recorder), QXResult::NotAvailable);
    registry.SetPreference(L"glimmerBox.oauth.OneDrive.clientId", L"cid");
    registry.SetPreference(L"glimmerBox.oauth.OneDrive.clientSecret", L"");
    EXPECT_EQ(registry.oauth20->StartAuthorization(L"OneDrive", page, recorder), QXResult::NotAvailable);
    EXPECT_EQ(registry.oauth20->StartAuthorization(L"Nowhere", page, recorder), QXResult::NotFound);
    EXPECT_EQ(registry.oauth20->StartAuthorization(L"OneDrive", nullptr, recorder), QXResult::NullArgument);
    RunFor(300ms);
    EXPECT_TRUE(registry.provider.Requests().empty());
    EXPECT_TRUE(recorder->reports.empty());
}

} // namespace
