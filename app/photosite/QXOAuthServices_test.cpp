// The OAuth 1.0a sign-in start without a real browser: the request token is
// fetched on a worker of the thread service and the browser sent on when its
// end is handed back; a refused answer, or a host that refuses or never
// answers, sends it nowhere and tells the browser that the site could not
// be reached; a worker stopped at exit ends its transfer at once and reports
// nothing.
#include "app/photosite/QXBrowserHandlerOAuth.h"
#include "app/photosite/QXOAuthServices.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

class RequestTokenTest : public oauthtest::OAuthEnvironment {
protected:
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
    }
    // Waits (generously) until the worker has handed its end over.
    bool AwaitEnd() {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (messages->HeldCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        (void)messages->DispatchPendingMessages(); // always Ok
        return threads->GetThreadCount() == 0;
    }
    bool Requested(const std::string& path) {
        for (auto& request : provider.Requests())
            if (request.path == path)
                return true;
        return false;
    }

    std::shared_ptr<oauthtest::HeldMessages> messages = std::make_shared<oauthtest::HeldMessages>();
    // A stop that is not heeded would hold Terminate for this long.
    std::shared_ptr<QXThreadService> threads = std::make_shared<QXThreadService>(std::chrono::minutes(2));
    std::shared_ptr<oauthtest::FakeBrowser> browser = std::make_shared<oauthtest::FakeBrowser>();
    std::shared_ptr<oauthtest::RecordingTokenHandler> handler =
        std::make_shared<oauthtest::RecordingTokenHandler>();
};

TEST_F(RequestTokenTest, SitesWithASignOutPageOpenItFirstAnd500pxGoesStraightOn) {
    ASSERT_EQ(oauth10->StartAuthorization(L"Flickr", browser, handler), QXResult::Ok);
    ASSERT_TRUE(AwaitEnd());
    ASSERT_EQ(browser->navigations.size(), 1u);
    EXPECT_EQ(browser->navigations[0], L"https://" + provider.Host() + L"/logout.gne");
    EXPECT_NE(dynamic_cast<QXBrowserHandlerOAuth10LogOut*>(browser->handler.get()), nullptr);
    // Once the site root shows, the authorise page follows with the token.
    ASSERT_EQ(browser->handler->OnNavigateComplete(browser, L"https://" + provider.Host() + L"/"),
              QXResult::Ok);
    ASSERT_EQ(browser->navigations.size(), 2u);
    EXPECT_EQ(browser->navigations[1],
              L"https://" + provider.Host() + L"/services/oauth/authorize?oauth_token=rt%40one&perms=read");
    EXPECT_NE(dynamic_cast<QXBrowserHandlerOAuth10GetAuthorizationCode*>(browser->handler.get()), nullptr);

    auto direct = std::make_shared<oauthtest::FakeBrowser>();
    ASSERT_EQ(oauth10->StartAuthorization(L"500px", direct, handler), QXResult::Ok);
    ASSERT_TRUE(AwaitEnd());
    EXPECT_EQ(direct->navigations, std::vector<std::wstring>{L"https://" + provider.Host() +
                                                             L"/v1/oauth/authorize?oauth_token=rt%40one"});
    EXPECT_TRUE(handler->reports.empty());
}

TEST_F(RequestTokenTest, ARequestTokenNotHadEndsTheSignInAndTellsTheBrowser) {
    // A refused answer, a host that refuses connections and one that takes
    // them and never answers (cut by the client's time limit, shortened).
    enum class Host { Unconfirmed, Refusing, Silent };
    ASSERT_EQ(preferences->SetInteger(L"vantile.httpClient.requestTimeoutSeconds", 8), QXResult::Ok);
    // Out of reach first: the provider then has heard of no request at all.
    for (Host host : {Host::Refusing, Host::Silent, Host::Unconfirmed}) {
        SCOPED_TRACE(static_cast<int>(host));
        oauthtest::LoopbackGate gate;
        ASSERT_TRUE(gate.Open());
        if (host == Host::Silent) {
            ASSERT_TRUE(gate.Listen());
        }
        if (host == Host::Unconfirmed) {
            ASSERT_TRUE(provider.Control("/control?decision=unconfirmed"));
        }
        SetPreference(L"glimmerBox.oauth.host.tumblrWeb",
                      host == Host::Unconfirmed ? provider.Host() : gate.Host());
        auto signIn = std::make_shared<oauthtest::FakeBrowser>();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(oauth10->StartAuthorization(L"Tumblr", signIn, handler), QXResult::Ok);
        ASSERT_TRUE(AwaitEnd());
        // Well before the client's own defaults (30 s to connect, 10 min in all).
        EXPECT_LT(std::chrono::steady_clock::now() - start, 25s);
        EXPECT_EQ(Requested("/oauth/request_token"), host == Host::Unconfirmed);
        EXPECT_TRUE(signIn->navigations.empty());
        EXPECT_EQ(signIn->handler, nullptr);
        ASSERT_EQ(signIn->errors.size(), 1u);
        const std::wstring address = host == Host::Unconfirmed ? provider.Host() : gate.Host();
        EXPECT_EQ(signIn->errors[0].first, L"https://" + address + L"/oauth/request_token");
        // No answer is "not reached"; an answer that refused is another failure.
        EXPECT_EQ(signIn->errors[0].second,
                  host == Host::Unconfirmed ? QXNavigateError::Other : QXNavigateError::Unreachable);
        EXPECT_TRUE(handler->reports.empty());
    }
}

TEST_F(RequestTokenTest, AStopAtExitEndsTheTransferAndReportsNothing) {
    ASSERT_TRUE(provider.Control("/control?decision=stall"));
    ASSERT_EQ(oauth10->StartAuthorization(L"500px", browser, handler), QXResult::Ok);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!Requested("/v1/oauth/request_token") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(Requested("/v1/oauth/request_token"));
    // The answer is held back for ten minutes and a stop that is not heeded
    // would hold Terminate for two: ending well before shows the transfer
    // was cut.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(threads->Terminate(), QXResult::Ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(threads->GetThreadCount(), 0u);
    EXPECT_EQ(messages->HeldCount(), 0u);
    ASSERT_EQ(oauth10->Terminate(), QXResult::Ok);
    EXPECT_TRUE(browser->navigations.empty());
    EXPECT_TRUE(browser->errors.empty());
    EXPECT_TRUE(handler->reports.empty());
    // The sign-in's handler went on this thread, with the service's list.
    EXPECT_EQ(handler.use_count(), 1);
}

} // namespace
