// Threads that meet an expired token together: one refresh request, one
// save, and every thread repeats its request with the new token.
#include "app/accounts/QXPhotoAccountOAuth.h"
#include "app/accounts/QXPhotoService.h"
#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXServiceManager.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <atomic>
#include <latch>
#include <thread>

namespace {

// Counts its saves.
class CountingAccount final : public QXPhotoAccountOAuth20 {
public:
    // Counts the call before passing it on, so a save that fails is counted as well.
    QXResult Save() override {
        ++saves;
        return QXPhotoAccountOAuth20::Save();
    }
    // Atomic, because whichever request thread does the refresh may also do the save.
    std::atomic<int> saves{0};
};

// Runs each test against a started provider and a photo service that is registered before it is
// told the application has started.
class AccountRefreshTest : public oauthtest::OAuthEnvironment {
protected:
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPhotoService>(service), QXResult::Ok);
        ASSERT_EQ(service->OnApplicationStarted(), QXResult::Ok);
    }
    // Counts from the provider's own request log, so it shows what was really sent; token requests
    // with another grant type are left out. The count covers the whole test and is never reset.
    int RefreshRequests() {
        int count = 0;
        for (const auto& request : provider.Requests())
            if (request.path == "/oauth20_token.srf" &&
                request.body.find("grant_type=refresh_token") != std::string::npos)
                ++count;
        return count;
    }

    std::shared_ptr<QXPhotoService> service = std::make_shared<QXPhotoService>();
};

// Five clients share one account whose access token is stale. Each must end with Done, yet the
// provider's log and the account's save counter must both show a single refresh.
TEST_F(AccountRefreshTest, ThreadsMeetingAnExpiredTokenTogetherRefreshOnce) {
    auto account = std::make_shared<CountingAccount>();
    ASSERT_EQ(account->SetPhotoSiteUniqueName(L"OneDrive"), QXResult::Ok);
    ASSERT_EQ(account->SetUniqueName(L"me"), QXResult::Ok);
    ASSERT_EQ(account->SetAccessToken(L"at-stale"), QXResult::Ok);
    ASSERT_EQ(account->SetRefreshToken(L"rt-1"), QXResult::Ok);
    ASSERT_EQ(service->AddAccount(account), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> shared = account;

    constexpr int kThreads = 5;
    // Every thread builds its client first and then waits here until all five have arrived, so
    // that the requests start as close together as possible.
    std::latch start(kThreads);
    // Starting from Failed makes a thread that stored no result show up. Each thread writes only
    // its own element, so no lock is needed.
    std::vector<QXOAuth20RequestResult> results(kThreads, QXOAuth20RequestResult::Failed);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            QXHttpClientOAuth20 request(shared, false);
            start.arrive_and_wait();
            results[i] = request.SendWithHeaderToken(L"https://" + provider.Host() + L"/api/me",
                                                     L"Authorization", L"Bearer ", false);
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(results, std::vector<QXOAuth20RequestResult>(kThreads, QXOAuth20RequestResult::Done));
    EXPECT_EQ(RefreshRequests(), 1);
    EXPECT_EQ(account->saves.load(), 1);
    std::wstring token, refreshToken;
    ASSERT_EQ(account->GetAccessToken(token), QXResult::Ok);
    ASSERT_EQ(account->GetRefreshToken(refreshToken), QXResult::Ok);
    EXPECT_EQ(token, L"at-2");
    // The service handed out a new refresh token and took the old one back.
    EXPECT_EQ(refreshToken, L"rt-2");

    // A later expiry refreshes again, once.
    ASSERT_TRUE(provider.Control("/expire"));
    QXHttpClientOAuth20 later(shared, false);
    EXPECT_EQ(later.SendWithHeaderToken(L"https://" + provider.Host() + L"/api/me", L"Authorization",
                                        L"Bearer ", false),
              QXOAuth20RequestResult::Done);
    // Both counts run on from the first part: one refresh and one save before, one of each now.
    EXPECT_EQ(RefreshRequests(), 2);
    EXPECT_EQ(account->saves.load(), 2);
}

// Facebook's stored token is exchanged for a long-lived one at most once in
// 24 hours, counted from "LastRefreshTime" in either of its written forms;
// a refused exchange keeps the token and the time, so it is tried again.
TEST_F(AccountRefreshTest, FacebookExchangesItsTokenOnceIn24Hours) {
    using boost::posix_time::time_from_string;
    // The rows sit on both sides of the limit: 21:05:08 the next day is 23:59:59 after the last
    // exchange and keeps the token, 21:05:09 is exactly 24 hours and exchanges it. With the
    // fraction .250 the same moment is still a quarter of a second short.
    const struct {
        const char* name;
        std::wstring last; // "LastRefreshTime", or none
        const char* now;
        const wchar_t* stored; // the provider answers by the token it is sent
        QXResult result;
        std::wstring token; // handed out
        // An exchange writes the time with the month's name, even where the numeric form stood
        // before; without an exchange the old text stays unchanged.
        std::wstring lastAfter;
    } cases[] = {
        {"a second short of 24 hours", L"2016-Mar-07 21:05:09", "2016-03-08 21:05:08", L"json", QXResult::Ok,
         L"json", L"2016-Mar-07 21:05:09"},
        {"12 hours on", L"2016-Mar-07 21:05:09", "2016-03-08 09:05:09", L"json", QXResult::Ok, L"json",
         L"2016-Mar-07 21:05:09"},
        {"24 hours on", L"2016-Mar-07 21:05:09", "2016-03-08 21:05:09", L"json", QXResult::Ok, L"long-json",
         L"2016-Mar-08 21:05:09"},
        {"the numeric form, short of 24 hours", L"2016-03-07 21:05:09.250", "2016-03-08 21:05:09", L"json",
         QXResult::Ok, L"json", L"2016-03-07 21:05:09.250"},
        {"the numeric form, 24 hours on", L"2016-03-07 21:05:09", "2016-03-08 21:05:09", L"text",
         QXResult::Ok, L"long-text", L"2016-Mar-08 21:05:09"},
        {"never exchanged", L"", "2016-03-08 21:05:09", L"json", QXResult::Ok, L"long-json",
         L"2016-Mar-08 21:05:09"},
        {"an unreadable time", L"yesterday", "2016-03-08 21:05:09", L"json", QXResult::Ok, L"long-json",
         L"2016-Mar-08 21:05:09"},
        {"refused (-8) keeps the token and the time", L"2016-Mar-01 00:00:00", "2016-03-08 21:05:09",
         L"refused", QXResult::TokenExchangeRefused, L"<none>", L"2016-Mar-01 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto account = std::make_shared<QXPhotoAccountFacebook>();
        ASSERT_EQ(account->SetPhotoSiteUniqueName(L"Facebook"), QXResult::Ok);
        ASSERT_EQ(account->SetUniqueName(L"100004"), QXResult::Ok);
        ASSERT_EQ(account->SetAccessToken(c.stored), QXResult::Ok);
        // An empty entry leaves the key unset instead of storing an empty text, which is the
        // "never exchanged" case.
        if (!c.last.empty()) {
            ASSERT_EQ(account->SetData(L"LastRefreshTime", c.last), QXResult::Ok);
        }
        const QXDateTime now = time_from_string(c.now);
        // The clock must be set before the token is asked for, as that call compares the time and
        // makes the exchange. The lambda holds its own copy of the moment.
        account->SetClock([now] { return now; });
        // The marker stays in place when a refused call hands out nothing, and the refused row
        // expects exactly that.
        std::wstring token = L"<none>", stored, last;
        EXPECT_EQ(account->GetAccessToken(token), c.result);
        EXPECT_EQ(token, c.token);
        ASSERT_EQ(account->GetCData(L"AccessToken", stored), QXResult::Ok);
        // After success the stored token equals the one handed out, such as "long-json" for
        // "json"; after a refusal it is still the one put in, "refused".
        EXPECT_EQ(stored, c.result == QXResult::Ok ? c.token : std::wstring(c.stored));
        (void)account->GetData(L"LastRefreshTime", last); // stays empty when never set
        EXPECT_EQ(last, c.lastAfter);
    }
}

} // namespace
