// The sign-in handlers on their own, with a browser that only writes down
// what it is asked to do: sign-out pages, callbacks and redirects stopped
// and read in before-navigate, titles, and one report per sign-in.
#include "app/photosite/QXBrowserHandlerOAuth.h"
#include "app/photosite/QXOAuth10Sites.h"
#include "app/photosite/QXOAuth20Sites.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using oauthtest::FakeBrowser;

using Report = oauthtest::RecordingTokenHandler::Report;

using Recorder = oauthtest::RecordingTokenHandler;

class HandlerTest : public oauthtest::OAuthEnvironment {
protected:
    // Before-navigate as the browser raises it; whether it was cancelled.
    bool Before(IQXBrowserHandler& handler, const std::wstring& url) {
        bool cancel = false;
        EXPECT_NE(handler.OnBeforeNavigate(browser, url.c_str(), cancel), QXResult::NullArgument);
        return cancel;
    }
    std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(HandlerTest, SignOutWaitsForItsCompletePageThenHandsOver) {
    auto next = std::make_shared<QXBrowserHandlerOAuthBase>();
    QXOAuth10SiteFlickr flickr;
    QXBrowserHandlerOAuth10LogOut exact(flickr, L"https://auth", next);
    EXPECT_EQ(exact.OnNavigateComplete(browser, L"https://www.flickr.com/photos"), QXResult::Ok);
    EXPECT_EQ(exact.OnNavigateComplete(browser, L"https://www.flickr.com"), QXResult::Ok);
    EXPECT_TRUE(browser->navigations.empty());
    EXPECT_EQ(exact.OnNavigateComplete(browser, L"https://www.flickr.com/"), QXResult::Ok);
    EXPECT_EQ(browser->navigations, std::vector<std::wstring>{L"https://auth"});
    EXPECT_EQ(browser->handler, next);
    // Done: later pages change nothing.
    EXPECT_EQ(exact.OnNavigateComplete(browser, L"https://www.flickr.com/"), QXResult::Ok);
    EXPECT_EQ(browser->navigations.size(), 1u);

    QXOAuth10SiteTumblr tumblr;
    QXBrowserHandlerOAuth10LogOut prefix(tumblr, L"https://auth2", next);
    EXPECT_EQ(prefix.OnNavigateComplete(browser, L"https://www.tumblr.com/login?redirect_to=x"),
              QXResult::Ok);
    EXPECT_EQ(browser->navigations.back(), L"https://auth2");
    QXBrowserHandlerOAuth10LogOut missing(tumblr, L"https://auth3", next);
    EXPECT_EQ(missing.OnNavigateComplete(nullptr, L"https://www.tumblr.com/login"), QXResult::NullArgument);
}

TEST_F(HandlerTest, OAuth10CallbackIsStoppedAndAnIncompleteOneIsARefusalWithoutRequests) {
    std::shared_ptr<IQXOAuth10Site> site;
    ASSERT_EQ(oauth10->FindSite(L"500px", site), QXResult::Ok);
    const std::wstring callback = L"http://oauth.vantile.com/OAuth";
    QXBrowserHandlerOAuth10GetAuthorizationCode handler(site, L"rt", L"secret", recorder);
    EXPECT_FALSE(Before(handler, L"https://api.500px.com/v1/oauth/authorize?oauth_token=rt"));
    EXPECT_TRUE(recorder->reports.empty());
    // The token alone (the user refused) ends the sign-in; nothing is sent
    // (there is no HTTP client factory to send with).
    EXPECT_TRUE(Before(handler, callback + L"?oauth_token=rt#oauth_verifier=v"));
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0], Report(L"", L"", false));
    // Finished: a second callback is not stopped or reported again.
    EXPECT_FALSE(Before(handler, callback + L"?oauth_token=rt&oauth_verifier=v"));
    EXPECT_EQ(recorder->reports.size(), 1u);

    // A callback for another request token is refused too.
    auto other = std::make_shared<Recorder>();
    QXBrowserHandlerOAuth10GetAuthorizationCode foreign(site, L"rt", L"secret", other);
    EXPECT_TRUE(Before(foreign, callback + L"?oauth_token=other&oauth_verifier=v"));
    ASSERT_EQ(other->reports.size(), 1u);
    EXPECT_FALSE(std::get<2>(other->reports[0]));
}

TEST_F(HandlerTest, OAuth20ImplicitRedirectNeedsItsStateAndReportsOnce) {
    std::shared_ptr<IQXOAuth20Site> facebook;
    ASSERT_EQ(oauth20->FindSite(L"Facebook", facebook), QXResult::Ok);
    const std::wstring uri = L"https://www.facebook.com/connect/login_success.html";
    QXBrowserHandlerOAuth20GetAuthorizationCode handler(facebook, {L"s1", L""}, recorder);
    EXPECT_FALSE(Before(handler, L"https://www.facebook.com/dialog/oauth?x"));
    EXPECT_TRUE(Before(handler, uri + L"#access_token=tok&state=s1"));
    EXPECT_FALSE(Before(handler, uri + L"#access_token=tok2&state=s1"));
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0], Report(L"tok", L"", true));

    for (const std::wstring& url : {uri + L"#access_token=tok&state=forged", uri + L"#access_token=tok",
                                    uri + L"?error=access_denied&state=s1"}) {
        auto refused = std::make_shared<Recorder>();
        QXBrowserHandlerOAuth20GetAuthorizationCode other(facebook, {L"s1", L""}, refused);
        EXPECT_TRUE(Before(other, url));
        ASSERT_EQ(refused->reports.size(), 1u) << ToUTF8(url);
        EXPECT_EQ(refused->reports[0], Report(L"", L"", false)) << ToUTF8(url);
    }
}

// The implicit token comes in the address, not in a bounded answer: it is
// held to the same length as every other token. One past it ends the
// sign-in as a token past the bound from a code exchange does: one failed
// report to the token handler (which takes the application back to the
// root view), and nothing for the browser to show.
TEST_F(HandlerTest, OAuth20ImplicitTokenIsBoundedLikeEveryOtherToken) {
    std::shared_ptr<IQXOAuth20Site> facebook;
    ASSERT_EQ(oauth20->FindSite(L"Facebook", facebook), QXResult::Ok);
    const std::wstring uri = L"https://www.facebook.com/connect/login_success.html";
    const struct {
        std::size_t length;
        bool signsIn;
    } cases[] = {{kQXMaxTokenLength, true}, {kQXMaxTokenLength + 1, false}, {std::size_t{1} << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::wstring token(c.length, L't');
        const std::wstring redirect = uri + L"#access_token=" + token + L"&state=s1";
        auto reported = std::make_shared<Recorder>();
        auto told = std::make_shared<FakeBrowser>();
        QXBrowserHandlerOAuth20GetAuthorizationCode handler(facebook, {L"s1", L""}, reported);
        for (int time = 0; time < 2; ++time) {
            // The second time the handler has finished: nothing changes.
            bool cancel = false;
            EXPECT_NE(handler.OnBeforeNavigate(told, redirect.c_str(), cancel), QXResult::NullArgument);
            EXPECT_EQ(cancel, time == 0);
            ASSERT_EQ(reported->reports.size(), 1u);
            // Compared by size: a failure shows no megabyte of text.
            const auto& [access, refresh, ok] = reported->reports[0];
            EXPECT_EQ(ok, c.signsIn);
            EXPECT_EQ(access.size(), c.signsIn ? c.length : 0u);
            EXPECT_EQ(access == token, c.signsIn);
            EXPECT_TRUE(refresh.empty());
            EXPECT_TRUE(told->errors.empty());
        }
    }
}

TEST_F(HandlerTest, OAuth20TitleFormIsReadAtTitleChangesOnly) {
    std::shared_ptr<IQXOAuth20Site> picasa;
    ASSERT_EQ(oauth20->FindSite(L"Picasa", picasa), QXResult::Ok);
    QXBrowserHandlerOAuth20GetAuthorizationCode handler(picasa, {L"s1", L""}, recorder);
    EXPECT_FALSE(Before(handler, L"https://accounts.google.com/o/oauth2/approval?x"));
    EXPECT_EQ(handler.OnTitleChange(browser, L"https://accounts.google.com/o/oauth2/approval", L"Sign in"),
              QXResult::Ok);
    EXPECT_TRUE(recorder->reports.empty());
    // The right state but a code the (absent) token endpoint cannot take:
    // one failed report.
    EXPECT_EQ(handler.OnTitleChange(browser, L"https://accounts.google.com/o/oauth2/approval",
                                    L"Success state=s1&code=4/abc"),
              QXResult::Ok);
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_FALSE(std::get<2>(recorder->reports[0]));

    auto denied = std::make_shared<Recorder>();
    QXBrowserHandlerOAuth20GetAuthorizationCode refusal(picasa, {L"s1", L""}, denied);
    browser->title = L"Denied error=access_denied";
    EXPECT_EQ(refusal.OnDocumentComplete(browser, L"https://accounts.google.com/o/oauth2/approval"),
              QXResult::Ok);
    ASSERT_EQ(denied->reports.size(), 1u);
    EXPECT_EQ(denied->reports[0], Report(L"", L"", false));
    EXPECT_EQ(refusal.OnTitleChange(nullptr, L"x", L"y"), QXResult::NullArgument);
}

} // namespace
