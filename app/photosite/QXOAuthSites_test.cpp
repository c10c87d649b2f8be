// The sign-in descriptors: redirect recognition per site, addresses built
// from the host settings, credentials only from the settings.
#include "app/photosite/QXOAuth10Sites.h"
#include "app/photosite/QXOAuth20Sites.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "app/photosite/QXOAuthSettings.h"
#include "app/photosite/QXSignInCredentials.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

namespace {

using State = QXOAuth20RedirectState;

// One address and page title, with what ParseRedirect has to report for them. `value` is the code
// or token, expected empty whenever `approved` is false.
struct RedirectCase {
    std::wstring url;
    std::wstring title;
    State state;
    bool approved;
    std::wstring value;
    std::wstring returnedState;
};

// Ok is demanded for every row, even for pages that are no redirect: those are told apart by
// State::None, not by the result.
void CheckRedirects(IQXOAuth20Site& site, const std::vector<RedirectCase>& cases) {
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(ToUTF8(c.url + L" | " + c.title));
        QXOAuth20Redirect redirect;
        // Filled beforehand so that rows expecting an empty value prove that ParseRedirect clears
        // what an earlier page left.
        redirect.value = L"stale";
        // A failed ASSERT leaves only this helper: the remaining rows are skipped, but the calling
        // test carries on with its next site.
        ASSERT_EQ(site.ParseRedirect(c.url, c.title, redirect), QXResult::Ok);
        EXPECT_EQ(redirect.state, c.state);
        EXPECT_EQ(redirect.approved, c.approved);
        EXPECT_EQ(redirect.value, c.value);
        EXPECT_EQ(redirect.returnedState, c.returnedState);
    }
}

// Adds nothing of its own; the tests below rely on the environment for credentials such as the
// "cid" and "csecret" they expect in addresses and bodies.
class SitesTest : public oauthtest::OAuthEnvironment {};

TEST_F(SitesTest, CodeFormOfMixiAndOneDrive) {
    const std::wstring plain = L"http://oauth.vantile.com/OAuth";
    // The slash before the query matters: without it the page still counts as the redirect, but
    // its code is not taken. A code stays encoded as it came (a%2Fb), the fragment is cut off, and
    // a refusal still returns its state so that it can be matched to the sign-in. The https form
    // of the page and a telling title on another host are both ignored.
    const std::vector<RedirectCase> cases = {
        {plain + L"/?code=abc&state=x", L"", State::Code, true, L"abc", L"x"},
        {plain + L"/?code=abc", L"", State::Code, true, L"abc", L""},
        {plain + L"?code=abc", L"", State::Code, false, L"", L""},
        {plain + L"/?error=access_denied&state=s", L"", State::Code, false, L"", L"s"},
        {plain + L"/?code=a%2Fb&state=s#frag", L"", State::Code, true, L"a%2Fb", L"s"},
        {L"https://oauth.vantile.com/OAuth/?code=abc", L"", State::None, false, L"", L""},
        {L"https://example.com/?code=abc", L"Success code=x", State::None, false, L"", L""},
    };
    QXOAuth20SiteMixi mixi;
    CheckRedirects(mixi, cases);
    // The same table runs through both sites, so a change to how one of them reads redirects shows
    // up as a difference here.
    QXOAuth20SiteOneDrive oneDrive;
    CheckRedirects(oneDrive, cases);
}

TEST_F(SitesTest, DropboxIsRecognisedOnlyAtThePlainPage) {
    QXOAuth20SiteDropbox dropbox;
    std::wstring uri;
    ASSERT_EQ(dropbox.GetRedirectURI(uri), QXResult::Ok);
    // The address given to Dropbox is the secure one, yet the second row below shows that arriving
    // there is not taken as the end of the sign-in; only the plain http page is.
    EXPECT_EQ(uri, L"https://secure.vantile.com/oauth.vantile.com/OAuth");
    CheckRedirects(
        dropbox,
        {
            {L"http://oauth.vantile.com/OAuth/?code=abc&state=s", L"", State::Code, true, L"abc", L"s"},
            {uri + L"/?code=abc&state=s", L"", State::None, false, L"", L""},
            {L"http://oauth.vantile.com/OAuth/?error=x", L"", State::Code, false, L"", L""},
        });
}

TEST_F(SitesTest, ImplicitFormOfFacebook) {
    QXOAuth20SiteFacebook facebook;
    const std::wstring uri = L"https://www.facebook.com/connect/login_success.html";
    // The token in the address is held to the bound of every token: one past
    // it is the redirect of this sign-in, but brings no token.
    const std::wstring atBound(kQXMaxTokenLength, L't'), pastBound(kQXMaxTokenLength + 1, L't');
    // The token comes in the fragment, whereas a refusal comes in the query. The page alone, or
    // with a fragment that holds neither, is not yet a redirect and gives None, as does the
    // sign-in dialog on the same host.
    CheckRedirects(
        facebook,
        {
            {uri + L"#access_token=tok&expires_in=60&state=s", L"", State::Implicit, true, L"tok", L"s"},
            {uri + L"#access_token=" + atBound + L"&state=s", L"", State::Implicit, true, atBound, L"s"},
            {uri + L"#access_token=" + pastBound + L"&state=s", L"", State::Implicit, false, L"", L"s"},
            {uri + L"?error=access_denied&state=s", L"", State::Implicit, false, L"", L"s"},
            {uri + L"#x", L"", State::None, false, L"", L""},
            {uri, L"", State::None, false, L"", L""},
            {L"https://www.facebook.com/dialog/oauth", L"", State::None, false, L"", L""},
        });
}

TEST_F(SitesTest, TitleFormOfPicasa) {
    QXOAuth20SitePicasa picasa;
    // Here the page title decides and the address is ignored, as the fourth row shows with a valid
    // redirect address. The code runs to the end of the title, so "code=4/abc&x" yields "4/abc&x",
    // while a state is read when it stands before the code. "Success" without a code is not a
    // result.
    CheckRedirects(
        picasa, {
                    {L"", L"Success code=4/abc&x", State::Code, true, L"4/abc&x", L""},
                    {L"", L"Success state=s1&code=4/abc", State::Code, true, L"4/abc", L"s1"},
                    {L"", L"Denied error=access_denied", State::Code, false, L"", L""},
                    {L"http://oauth.vantile.com/OAuth/?code=abc", L"Sign in", State::None, false, L"", L""},
                    {L"", L"Success", State::None, false, L"", L""},
                });
}

TEST_F(SitesTest, AddressesFollowTheHostSettingsAndCarryTheSignInState) {
    // A loopback address with a port passes the plain host rule, which lets tests put a local
    // server in place of the real one.
    SetPreference(L"glimmerBox.oauth.host.microsoftLogin", L"127.0.0.1:8443");
    QXOAuth20SiteOneDrive oneDrive;
    // The first field is the state, expected back as the last parameter of the authorise address.
    QXOAuth20SignIn signIn{L"st4te", L""};
    std::wstring url;
    ASSERT_EQ(oneDrive.GetAuthorizeURL(signIn, url), QXResult::Ok);
    // Scope and redirect address are percent-encoded, dots in the scope included: the scope sent
    // is "onedrive.readonly wl.offline_access", with its space as %20.
    EXPECT_EQ(
        url,
        L"https://127.0.0.1:8443/oauth20_authorize.srf?client_id=cid&scope=onedrive%2Ereadonly%20wl%2E"
        L"offline_access&redirect_uri=http%3A%2F%2Foauth.vantile.com%2FOAuth&response_type=code&state=st4te");
    std::string body;
    ASSERT_EQ(oneDrive.WriteRefreshRequest(L"rt", url, body), QXResult::Ok);
    EXPECT_EQ(body, "client_id=cid&redirect_uri=http%3A%2F%2Foauth.vantile.com%2FOAuth&client_secret=csecret"
                    "&refresh_token=rt&grant_type=refresh_token");
    // A setting that is not a plain host falls back to the public host.
    for (const wchar_t* bad : {L"evil.example/x", L"user@evil.example", L"a b", L"h:1:2", L""}) {
        // Each value breaks the host rule in its own way: a path, a user part, a space, a second
        // colon, and nothing at all.
        SetPreference(L"glimmerBox.oauth.host.microsoftLogin", bad);
        EXPECT_EQ(GetOAuthHost(L"microsoftLogin"), L"login.live.com") << ToUTF8(bad);
    }
    QXOAuth10SiteFlickr flickr;
    ASSERT_EQ(flickr.GetAuthorizeURL(L"tok", url), QXResult::Ok);
    // Only the microsoftLogin host was changed above, so Flickr still shows its public host.
    EXPECT_EQ(url, L"https://www.flickr.com/services/oauth/authorize?oauth_token=tok&perms=read");
    bool exact = false;
    ASSERT_EQ(flickr.GetLogoutCompleteURL(url, exact), QXResult::Ok);
    // The sign-out ends at the bare site root, which as a mere prefix would fit every page of the
    // site; hence the flag is checked with it.
    EXPECT_TRUE(exact);
    EXPECT_EQ(url, L"https://www.flickr.com/");
    QXOAuth10Site500px px;
    // With no sign-out page, a 500px sign-in goes straight to the authorise page.
    EXPECT_EQ(px.GetLogoutURL(url), QXResult::NotImplemented);
    QXOAuth20SiteFacebook facebook;
    // Facebook's token arrives in the redirect address itself, so there is no code to exchange.
    EXPECT_EQ(facebook.WriteTokenRequest(L"c", signIn, url, body), QXResult::NotImplemented);
    // Plain text goes into a form body encoded, so it cannot add fields: a
    // code read from a page title, a refresh token from a JSON answer.
    QXOAuth20SitePicasa picasa;
    // The '&' must become %26: left as it is, it would end the code field after "4/abc" and add a
    // field x with the value 1.
    ASSERT_EQ(picasa.WriteTokenRequest(L"4/abc&x=1", signIn, url, body), QXResult::Ok);
    EXPECT_TRUE(body.starts_with("code=4%2Fabc%26x%3D1&client_id=cid&")) << body;
    QXOAuth20SiteMixi mixi;
    // A bare '+' in a form body is read as a space, so it has to travel as %2B for the token to
    // arrive intact.
    ASSERT_EQ(mixi.WriteRefreshRequest(L"a+b/c&d", url, body), QXResult::Ok);
    EXPECT_TRUE(body.ends_with("&refresh_token=a%2Bb%2Fc%26d")) << body;
}

TEST_F(SitesTest, WithoutCredentialsThereIsNoAuthorisePageAndAClearMessage) {
    // Emptying a preference is the same as not setting it, since GetOAuthCredential treats an
    // empty value as NotAvailable.
    SetPreference(L"glimmerBox.oauth.OneDrive.clientId", L"");
    SetPreference(L"glimmerBox.oauth.Flickr.consumerSecret", L"");
    QXOAuth20SiteOneDrive oneDrive;
    QXOAuth20SignIn signIn{L"s", L""};
    // Filled beforehand to show that a failed GetAuthorizeURL leaves the caller's address alone.
    std::wstring url = L"untouched", text;
    EXPECT_EQ(oneDrive.GetAuthorizeURL(signIn, url), QXResult::NotAvailable);
    EXPECT_EQ(url, L"untouched");
    QXOAuth10SiteFlickr flickr;
    EXPECT_EQ(flickr.GetConsumerSecret(text), QXResult::NotAvailable);
    // Only the site name and the absence of a leftover %s are checked, as the wording itself may
    // come from a translation.
    std::wstring message = GetMissingCredentialsMessage(L"OneDrive");
    EXPECT_NE(message.find(L"OneDrive"), std::wstring::npos);
    EXPECT_EQ(message.find(L"%s"), std::wstring::npos);
}

TEST_F(SitesTest, ASignInCanStartOnlyWithBothCredentialsOfItsSite) {
    struct Case {
        const wchar_t* site;
        const wchar_t* cleared; // the credential emptied, or none
        QXResult expected;
    };
    // Rows with nothing cleared give the baseline; the others empty one credential and leave its
    // partner set, so either half missing is enough to refuse. Site names are matched by case,
    // hence NotFound for "flickr".
    const Case cases[] = {
        {L"Flickr", nullptr, QXResult::Ok},
        {L"500px", nullptr, QXResult::Ok},
        {L"OneDrive", nullptr, QXResult::Ok},
        {L"Facebook", nullptr, QXResult::Ok},
        {L"Flickr", L"consumerKey", QXResult::NotAvailable},
        {L"Tumblr", L"consumerSecret", QXResult::NotAvailable},
        {L"Picasa", L"clientId", QXResult::NotAvailable},
        {L"Dropbox", L"clientSecret", QXResult::NotAvailable},
        // Folder sites, and names no service knows, have no sign-in.
        {L"Folder", nullptr, QXResult::NotFound},
        {L"flickr", nullptr, QXResult::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(c.site));
        const std::wstring key =
            std::wstring(L"glimmerBox.oauth.") + c.site + L"." + (c.cleared ? c.cleared : L"");
        std::wstring before;
        if (c.cleared) {
            // Makes sure the credential was there first; otherwise a mistyped name in the table
            // could pass as NotAvailable for the wrong reason.
            ASSERT_EQ(GetPreferenceString(key.c_str(), before), QXResult::Ok);
            SetPreference(key, L"");
        }
        // EXPECT, not ASSERT, so that a mismatch does not skip restoring the credential below.
        EXPECT_EQ(CheckSignInCredentials(c.site), c.expected);
        // Puts the credential back so that each row starts from a full set and the rows can stand
        // in any order.
        if (c.cleared)
            SetPreference(key, before);
    }
}

} // namespace
