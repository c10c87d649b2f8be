// Requests on behalf of an account against the loopback provider: the
// token in a header or the query, one refresh and repeat on 401, no refresh
// on other failures, the sign-in page asked for once, and tokens kept to
// the service's own https hosts.
#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXActionService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Result = QXOAuth20RequestResult;
using oauthtest::FakeTokenAccount;

using oauthtest::HeldMessages;

// Writes down the views asked for.
class ShowViewProbe : public QXAction {
public:
    // Takes the name ShowView, so the action text that ShowLoginView queues ends up here.
    ShowViewProbe() : QXAction(L"ShowView", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override {
        // Receives only what stands between the parentheses, such as "NewAccount|OneDrive".
        shown.push_back(arguments);
        return QXResult::Ok;
    }
    std::vector<std::wstring> shown;
};

// Gives each test a running provider, and a message service that holds posted functions until the
// test dispatches them, so queued prompts can be counted before any of them runs.
class AuthorisedRequestTest : public oauthtest::OAuthEnvironment {
protected:
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
        auto& manager = GetServiceManager();
        EXPECT_EQ(manager.RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
        EXPECT_EQ(manager.RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        // Comes last, after the action service has been registered.
        ASSERT_EQ(AddAction(probe), QXResult::Ok);
    }
    // Host() includes the port, so the path can follow it directly.
    std::wstring Api(const std::wstring& path) { return L"https://" + provider.Host() + path; }
    // The requests the provider got for `path`.
    std::vector<oauthtest::LoggedRequest> RequestsTo(const std::string& path) {
        // Keeps the order of arrival, which the tests rely on to tell a first try from its repeat.
        // The query is a separate field and plays no part in the match.
        std::vector<oauthtest::LoggedRequest> found;
        for (auto& request : provider.Requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    std::shared_ptr<HeldMessages> messages = std::make_shared<HeldMessages>();
    std::shared_ptr<ShowViewProbe> probe = std::make_shared<ShowViewProbe>();
};

TEST_F(AuthorisedRequestTest, HeaderTokenRefreshedOnceOn401WithTheSameHeadersAndBody) {
    auto fake = std::make_shared<FakeTokenAccount>(L"OneDrive", L"at-stale", L"rt-1");
    // The request keeps a reference to the shared pointer it is given, not a copy. Passing `fake`
    // itself would bind that reference to a converted temporary that is gone after the statement,
    // so a variable of the exact type has to outlive the request.
    std::shared_ptr<IQXPhotoAccount> account = fake;
    QXHttpClientOAuth20 request(account, true);
    // Added once but expected on both sends, as the request object stores it and sets it on each
    // client.
    ASSERT_EQ(request.AddRequestHeader(L"X-Argument", L"{\"path\":\"/a b\"}"), QXResult::Ok);
    const std::string body = "payload=1";
    EXPECT_EQ(request.SendWithHeaderToken(Api(L"/api/me"), L"Authorization", L"Bearer ", true,
                                          reinterpret_cast<const std::uint8_t*>(body.data()),
                                          static_cast<std::uint32_t>(body.size())),
              Result::Done);
    auto sent = RequestsTo("/api/me");
    // The refused first try and one repeat.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].headers["authorization"], "Bearer at-stale");
    EXPECT_EQ(sent[1].headers["authorization"], "Bearer at-2");
    for (auto& request : sent) {
        EXPECT_EQ(request.method, "POST");
        // The whole body goes out again, not just the part the first try left unsent.
        EXPECT_EQ(request.body, body);
        EXPECT_EQ(request.headers["x-argument"], "{\"path\":\"/a b\"}");
    }
    // The refresh brought a new refresh token, which the account keeps.
    EXPECT_EQ(fake->refreshes, 1);
    EXPECT_EQ(fake->accessToken, L"at-2");
    EXPECT_EQ(fake->refreshToken, L"rt-2");
    std::int32_t code = 0;
    ASSERT_TRUE(request.GetClient());
    // The client now held is the one of the repeat; the first one would answer 401 here.
    EXPECT_EQ(request.GetClient()->GetResponseCode(code), QXResult::Ok);
    EXPECT_EQ(code, 200);
    // A refresh that succeeds must not ask the user to sign in.
    EXPECT_EQ(messages->HeldCount(), 0u);
}

TEST_F(AuthorisedRequestTest, QueryTokenJoinsTheQueryAndIsRepeatedTheSameWay) {
    // The stale token costs one extra request, once: the first object sends twice, and the second
    // starts with the refreshed token the account has kept and sends once, which makes three.
    auto fake = std::make_shared<FakeTokenAccount>(L"OneDrive", L"at-stale", L"rt-1");
    std::shared_ptr<IQXPhotoAccount> account = fake;
    {
        QXHttpClientOAuth20 request(account, true);
        EXPECT_EQ(request.GetWithQueryToken(Api(L"/api/me?fields=a,b"), L"access_token"), Result::Done);
    }
    {
        QXHttpClientOAuth20 request(account, true);
        EXPECT_EQ(request.GetWithQueryToken(Api(L"/api/me"), L"access_token"), Result::Done);
    }
    auto sent = RequestsTo("/api/me");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].query, "fields=a,b&access_token=at-stale");
    // The repeat is built from the caller's address again, so the stale token does not stay in the
    // query beside the new one.
    EXPECT_EQ(sent[1].query, "fields=a,b&access_token=at-2");
    // This address had no query, so the parameter opens one.
    EXPECT_EQ(sent[2].query, "access_token=at-2");
}

TEST_F(AuthorisedRequestTest, OnlyA401LeadsToARefresh) {
    auto fake = std::make_shared<FakeTokenAccount>(L"OneDrive", L"at-1", L"rt-1");
    std::shared_ptr<IQXPhotoAccount> account = fake;
    // Each status has its own path, so the requests for it can be counted apart from the others.
    for (int status : {400, 402, 403, 404, 500}) {
        SCOPED_TRACE(status);
        std::wstring path = L"/api/" + std::to_wstring(status) + L"/x";
        QXHttpClientOAuth20 header(account, true);
        EXPECT_EQ(header.SendWithHeaderToken(Api(path), L"Authorization", L"Bearer ", false), Result::Failed);
        QXHttpClientOAuth20 query(account, true);
        EXPECT_EQ(query.GetWithQueryToken(Api(path), L"access_token"), Result::Failed);
        // One request from the header form and one from the query form; a repeat of either would
        // raise the count.
        EXPECT_EQ(RequestsTo(ToUTF8(L"/api/" + std::to_wstring(status) + L"/x")).size(), 2u);
    }
    // Counts over all five statuses, since the account is shared by the whole loop.
    EXPECT_EQ(fake->refreshes, 0);
    EXPECT_EQ(messages->HeldCount(), 0u);
}

TEST_F(AuthorisedRequestTest, ARefusedRefreshAsksForTheSignInPageOnce) {
    // The provider refuses this refresh token: the user must sign in again.
    auto fake = std::make_shared<FakeTokenAccount>(L"OneDrive", L"at-stale", L"rt-unknown");
    std::shared_ptr<IQXPhotoAccount> account = fake;
    std::vector<std::thread> workers;
    // Sized before the threads start, so each writes its own element without a lock. Filled with
    // Done, so a thread that set nothing would fail the comparison.
    std::vector<Result> results(3, Result::Done);
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&, i] {
            // Each thread has its own request object; the account and the record of waiting
            // prompts are what they share.
            QXHttpClientOAuth20 request(account, true);
            results[i] = request.SendWithHeaderToken(Api(L"/api/me"), L"Authorization", L"Bearer ", false);
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(results, std::vector<Result>(3, Result::SignInRequired));
    // A refused refresh must leave both stored tokens as they were.
    EXPECT_EQ(fake->accessToken, L"at-stale");
    EXPECT_EQ(fake->refreshToken, L"rt-unknown");
    // Three refusals but one message: nothing has been dispatched yet, so the site still counts as
    // waiting when the later ones ask.
    EXPECT_EQ(messages->HeldCount(), 1u);
    // The action itself runs through message callbacks as well.
    for (int round = 0; round < 5 && messages->HeldCount() > 0; ++round)
        EXPECT_EQ(messages->DispatchPendingMessages(), QXResult::Ok);
    // Dispatching may post further messages, hence the rounds above, with a limit so that a
    // message that keeps posting cannot hang the test.
    EXPECT_EQ(probe->shown, std::vector<std::wstring>{L"NewAccount|OneDrive"});

    // Once shown, a later refusal asks again; without the prompt setting, not.
    auto none = std::make_shared<FakeTokenAccount>(L"OneDrive", L"at-stale", L"");
    std::shared_ptr<IQXPhotoAccount> noRefresh = none;
    QXHttpClientOAuth20 prompted(noRefresh, true);
    // Can queue again because the dispatched function took the site off the waiting list.
    EXPECT_EQ(prompted.GetWithQueryToken(Api(L"/api/me"), L"access_token"), Result::SignInRequired);
    QXHttpClientOAuth20 quiet(noRefresh, false);
    EXPECT_EQ(quiet.GetWithQueryToken(Api(L"/api/me"), L"access_token"), Result::SignInRequired);
    // The one message is from `prompted`; `quiet` got the same result without queueing any.
    EXPECT_EQ(messages->HeldCount(), 1u);
}

TEST_F(AuthorisedRequestTest, ATokenGoesOnlyToTheServicesOwnHttpsHosts) {
    auto fake = std::make_shared<FakeTokenAccount>(L"OneDrive", L"at-1", L"rt-1");
    std::shared_ptr<IQXPhotoAccount> account = fake;
    // Keeps the colon: a host of "h:8443" gives ":8443", ready to follow another host name.
    const std::wstring port = provider.Host().substr(provider.Host().find(L':'));
    // In turn: plain http, another host name on the same port, a user part before the right host,
    // a local file, and the provider's redirect host, which is not one of the API hosts.
    for (const std::wstring& url :
         {L"http://" + provider.Host() + L"/api/me", L"https://localhost" + port + L"/api/me",
          L"https://x@" + provider.Host() + L"/api/me", std::wstring(L"file:///etc/passwd"),
          L"https://" + provider.RedirectHost() + L"/api/me"}) {
        SCOPED_TRACE(ToUTF8(url));
        QXHttpClientOAuth20 header(account, true);
        // Both forms are tried, since each puts the token in a different place.
        EXPECT_EQ(header.SendWithHeaderToken(url, L"Authorization", L"Bearer ", false), Result::Failed);
        QXHttpClientOAuth20 query(account, true);
        EXPECT_EQ(query.GetWithQueryToken(url, L"access_token"), Result::Failed);
    }
    // Looks at all requests, not one path, so an attempt to refresh would show here too.
    EXPECT_TRUE(provider.Requests().empty());
    // No account, or one whose site is gone: nothing is sent either.
    std::shared_ptr<IQXPhotoAccount> empty;
    QXHttpClientOAuth20 none(empty, true);
    // The null account has to be caught before anything is asked of it.
    EXPECT_EQ(none.GetWithQueryToken(Api(L"/api/me"), L"access_token"), Result::Failed);
    EXPECT_FALSE(none.ShowLoginView());
    // With no site there is no list of hosts to hold the address against, so even the right
    // address is refused.
    fake->site.clear();
    QXHttpClientOAuth20 siteless(account, true);
    EXPECT_EQ(siteless.GetWithQueryToken(Api(L"/api/me"), L"access_token"), Result::Failed);
    EXPECT_TRUE(provider.Requests().empty());
}

} // namespace
