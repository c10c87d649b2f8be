// The token requests of the sign-ins against the loopback provider: the
// code exchange, refreshes with a new refresh token, refused and empty
// answers, Facebook's long-lived token and mixi's per-sign-in server state.
#include "app/photosite/QXOAuth20Sites.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

namespace {

class ExchangeTest : public oauthtest::OAuthEnvironment {
protected:
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
    }
    std::size_t RequestsTo(const std::string& path) {
        std::size_t count = 0;
        for (auto& request : provider.Requests())
            count += request.path == path;
        return count;
    }
};

TEST_F(ExchangeTest, ACodeIsExchangedOnceForBothTokens) {
    ASSERT_TRUE(provider.Control("/control?code=c1"));
    std::shared_ptr<IQXOAuth20Site> site;
    ASSERT_EQ(oauth20->FindSite(L"OneDrive", site), QXResult::Ok);
    QXOAuth20SignIn signIn{L"s", L""};
    std::wstring access = L"old", refresh = L"old";
    ASSERT_EQ(ExchangeOAuth20AuthorizationCode(*site, L"c1", signIn, access, refresh), QXResult::Ok);
    EXPECT_EQ(access, L"at-1");
    EXPECT_EQ(refresh, L"rt-1");
    // A used code is refused; the outputs are emptied.
    EXPECT_EQ(ExchangeOAuth20AuthorizationCode(*site, L"c1", signIn, access, refresh), QXResult::False);
    EXPECT_EQ(access, L"");
    EXPECT_EQ(refresh, L"");
    EXPECT_EQ(ExchangeOAuth20AuthorizationCode(*site, L"", signIn, access, refresh), QXResult::NullArgument);
    std::shared_ptr<IQXOAuth20Site> facebook;
    ASSERT_EQ(oauth20->FindSite(L"Facebook", facebook), QXResult::Ok);
    EXPECT_EQ(ExchangeOAuth20AuthorizationCode(*facebook, L"c", signIn, access, refresh),
              QXResult::NotImplemented);
}

TEST_F(ExchangeTest, ARefreshKeepsTheNewRefreshTokenAndAFailedOneKeepsTheOld) {
    std::wstring refresh = L"rt-1", access = L"at-1";
    bool signIn = true;
    ASSERT_EQ(oauth20->RefreshAccessToken(L"OneDrive", refresh, access, signIn), QXResult::Ok);
    EXPECT_FALSE(signIn);
    EXPECT_EQ(access, L"at-2");
    EXPECT_EQ(refresh, L"rt-2");

    // The old refresh token was replaced at the service: signing in again is
    // the only way on, and the caller's tokens stay.
    std::wstring old = L"rt-1", kept = L"at-2";
    ASSERT_EQ(oauth20->RefreshAccessToken(L"OneDrive", old, kept, signIn), QXResult::Ok);
    EXPECT_TRUE(signIn);
    EXPECT_EQ(old, L"rt-1");
    EXPECT_EQ(kept, L"at-2");

    // 200 with an empty access token is a failure that keeps both tokens.
    std::wstring empty = L"rt-empty";
    ASSERT_EQ(oauth20->RefreshAccessToken(L"OneDrive", empty, kept, signIn), QXResult::False);
    EXPECT_FALSE(signIn);
    EXPECT_EQ(empty, L"rt-empty");
    EXPECT_EQ(kept, L"at-2");

    // Only a 400 means the refresh token is no longer good: a 401 (here for
    // the client's own credentials) is a failure that keeps both tokens.
    SetPreference(L"glimmerBox.oauth.OneDrive.clientSecret", L"wrong");
    std::wstring current = refresh;
    ASSERT_EQ(oauth20->RefreshAccessToken(L"OneDrive", current, kept, signIn), QXResult::False);
    EXPECT_FALSE(signIn);
    EXPECT_EQ(current, refresh);
    EXPECT_EQ(kept, L"at-2");
    SetPreference(L"glimmerBox.oauth.OneDrive.clientSecret", L"csecret");

    std::wstring none;
    EXPECT_EQ(oauth20->RefreshAccessToken(L"OneDrive", none, kept, signIn), QXResult::NullArgument);
    EXPECT_EQ(oauth20->RefreshAccessToken(L"Dropbox", refresh, kept, signIn), QXResult::NotImplemented);
    EXPECT_EQ(oauth20->RefreshAccessToken(L"Nowhere", refresh, kept, signIn), QXResult::NotFound);
    EXPECT_EQ(RequestsTo("/oauth20_token.srf"), 4u);
}

// A token answer is bounded: one beyond the bounds is refused like a
// malformed answer and the caller's tokens stay; one at the bound is taken.
TEST_F(ExchangeTest, TokenAnswersBeyondTheirBoundsAreRefused) {
    const struct {
        const wchar_t* refreshToken;
        QXResult result;
        std::size_t accessLength;
    } cases[] = {
        {L"rt-huge", QXResult::False, 0},
        {L"rt-long", QXResult::False, 0},
        {L"rt-longrefresh", QXResult::False, 0},
        {L"rt-bound", QXResult::Ok, kQXMaxTokenLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.refreshToken));
        std::wstring refresh = c.refreshToken, access = L"kept";
        bool signIn = true;
        EXPECT_EQ(oauth20->RefreshAccessToken(L"OneDrive", refresh, access, signIn), c.result);
        EXPECT_FALSE(signIn);
        if (c.result == QXResult::Ok) {
            EXPECT_EQ(access.size(), c.accessLength);
            EXPECT_EQ(refresh, std::wstring(kQXMaxTokenLength, L'y'));
        } else {
            EXPECT_EQ(access, L"kept");
            EXPECT_EQ(refresh, c.refreshToken);
        }
    }
}

TEST_F(ExchangeTest, FacebookLongLivedTokenFromJsonOrTextAnswers) {
    std::shared_ptr<IQXOAuth20Site> site;
    ASSERT_EQ(oauth20->FindSite(L"Facebook", site), QXResult::Ok);
    auto& facebook = dynamic_cast<QXOAuth20SiteFacebook&>(*site);
    struct Case {
        const wchar_t* token;
        QXResult result;
        const wchar_t* longLived;
    };
    const Case cases[] = {
        {L"json", QXResult::Ok, L"long-json"},
        {L"text", QXResult::Ok, L"long-text"},
        {L"none", QXResult::False, L"kept"},
        {L"html", QXResult::False, L"kept"},
        {L"refused", QXResult::TokenExchangeRefused, L"kept"},
        {L"broken", QXResult::NotAvailable, L"kept"},
        // Beyond the bounds: a 40 MiB answer, a token one character too long.
        {L"huge", QXResult::NotAvailable, L"kept"}, // the transfer itself fails
        {L"long", QXResult::False, L"kept"},
    };
    for (const Case& c : cases) {
        std::wstring out = L"kept";
        EXPECT_EQ(facebook.ExchangeForLongLivedToken(c.token, out), c.result) << ToUTF8(c.token);
        EXPECT_EQ(out, c.longLived) << ToUTF8(c.token);
    }
}

TEST_F(ExchangeTest, MixiServerStateBelongsToTheSignInThatAskedForIt) {
    std::shared_ptr<IQXOAuth20Site> mixi;
    ASSERT_EQ(oauth20->FindSite(L"Mixi", mixi), QXResult::Ok);
    QXOAuth20SignIn first{L"a", L""}, second{L"b", L""};
    std::wstring url1, url2, tokenURL;
    ASSERT_EQ(mixi->GetAuthorizeURL(first, url1), QXResult::Ok);
    ASSERT_EQ(mixi->GetAuthorizeURL(second, url2), QXResult::Ok);
    EXPECT_EQ(first.serverState, L"ss-1");
    EXPECT_EQ(second.serverState, L"ss-2");
    EXPECT_NE(url1.find(L"&server_state=ss-1&state=a"), std::wstring::npos) << ToUTF8(url1);
    std::string body;
    ASSERT_EQ(mixi->WriteTokenRequest(L"code", first, tokenURL, body), QXResult::Ok);
    EXPECT_TRUE(body.ends_with("&server_state=ss-1")) << body;

    // Without a server state there is no authorise page.
    ASSERT_TRUE(provider.Control("/control?decision=noserverstate"));
    QXOAuth20SignIn third{L"c", L"stale"};
    std::wstring url3 = L"untouched";
    EXPECT_EQ(mixi->GetAuthorizeURL(third, url3), QXResult::False);
    EXPECT_EQ(url3, L"untouched");
    EXPECT_EQ(third.serverState, L"");
}

} // namespace
