// Every site's sign-in as the loopback provider sees it: the authorise and
// sign-out addresses in full, and the token requests (OAuth 1.0a request
// and access tokens, OAuth 2.0 code exchange and refresh) with their full
// address, method and body.
#include "app/photosite/QXOAuth20Sites.h"
#include "app/photosite/QXOAuthExchanges.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// Percent-encoding of everything but the unreserved characters, with
// upper-case escapes (RFC 3986).
std::string Enc(const std::string& text) {
    // Turns each byte outside the unreserved set into '%' and two hex digits. The expected texts
    // in the cases below are built with it, so they depend on upper-case escapes.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned. A negative char would be outside what isalnum accepts and
    // would give a negative index into kDigits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // The high four bits give the first digit and the low four the second: '/' is 0x2F, so
            // c >> 4 is 2 and c & 15 is 15, which writes "%2F".
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

// The fields of a form text, but for those that change at every request.
std::map<std::string, std::string> StableFields(const std::string& form) {
    // Splits the text at '&' and each piece at its first '='. Values stay percent-encoded, a name
    // without '=' gets an empty value, and the last of several equal names wins.
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // The loop ends because start moves to size + 1 after the last piece. An empty form gives one
    // empty piece, which the check for an empty name drops.
    while (start <= form.size()) {
        // find gives npos when no '&' is left, and min turns that into the end of the text. For
        // "a=1&b=2" end is 3 and then 7, so start goes 0, 4, 8 and the loop stops.
        const std::size_t end = std::min(form.find('&', start), form.size());
        const std::string pair = form.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        // The nonce and the time differ from one request to the next, and the signature is
        // computed over them, so none of the three can be compared with a fixed text.
        if (name != "oauth_nonce" && name != "oauth_timestamp" && name != "oauth_signature" && !name.empty())
            fields[name] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

// Starts the provider for each test and keeps the two base addresses from which the expected texts
// are built, because the provider's host and port are part of them.
class AddressesTest : public oauthtest::OAuthEnvironment {
protected:
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
        host = ToUTF8(provider.Host());
        redirect = "http://" + ToUTF8(provider.RedirectHost()) + "/OAuth";
    }
    // The last request the provider got.
    oauthtest::LoggedRequest Last() {
        // Works on a copy of the log and returns the entry by value. With no request logged it
        // returns an empty entry, so the comparisons fail in the normal way instead of calling
        // back() on an empty list.
        const auto requests = provider.Requests();
        return requests.empty() ? oauthtest::LoggedRequest{} : requests.back();
    }
    std::string Https(const std::string& path) const { return "https://" + host + path; }

    // Host and port of the provider, without a scheme. The Picasa case takes the port from the
    // text after ':'.
    std::string host;
    std::string redirect;
};

// What one site is expected to send and answer. The empty fields also steer the test: they select
// the branch that expects NotImplemented.
struct OAuth20Case {
    const wchar_t* site;
    std::string authorise; // "{state}" and "{server state}" stand for the sign-in's
    std::string logout;    // empty: the site has none
    std::string tokenPath; // empty: no code exchange (the token comes with the redirect)
    std::string tokenBody; // "{code}" stands for the code
    // Empty when the site has no refresh; RefreshAccessToken must then return NotImplemented.
    std::string refreshPath;
    std::string refreshBody; // "{refresh}" stands for the refresh token
};

// Replaces each placeholder as often as it occurs. A value must not contain its own placeholder,
// or the inner loop would not end. The names include their braces, so "{state}" does not match
// inside "{server state}". A placeholder without a value stays in the text and makes the
// comparison fail.
std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
        for (std::size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

// Takes each site through authorise, sign-out, code exchange and refresh in that order, since the
// later steps use the sign-in data and the refresh token that the earlier ones produced.
TEST_F(AddressesTest, EveryOAuth20SiteSpeaksItsOwnAddressesAndBodies) {
    const std::string plain = Enc(redirect);
    // The https form of the redirect address: it goes to the provider's host and carries the
    // redirect host as its first path segment. The Dropbox case expects this one, while Mixi and
    // OneDrive expect the plain one.
    const std::string secure = Enc("https://" + host + "/" + ToUTF8(provider.RedirectHost()) + "/OAuth");
    // Bodies are compared as whole texts, so the order of the fields counts. OneDrive puts the
    // redirect address between the two credentials and therefore spells them out.
    const std::string credentials = "client_id=cid&client_secret=csecret";
    const OAuth20Case cases[] = {
        {L"Dropbox",
         Https("/oauth2/authorize?response_type=code&client_id=cid&redirect_uri=" + secure +
               "&state={state}"),
         Https("/logout"), "/oauth2/token",
         "code={code}&grant_type=authorization_code&" + credentials + "&redirect_uri=" + secure, "", ""},
        {L"Facebook",
         Https("/dialog/oauth?client_id=cid&redirect_uri=" + Enc(Https("/connect/login_success.html")) +
               "&scope=user_photos%20email&response_type=token&display=popup&approval_prompt=force"
               "&state={state}"),
         "", "", "", "", ""},
        {L"Mixi",
         Https("/connect_authorize.pl?client_id=cid&response_type=code&scope=r_profile%20r_photo&display=pc"
               "&server_state={server state}&state={state}"),
         Https("/logout.pl"), "/2/token",
         "grant_type=authorization_code&" + credentials + "&code={code}&redirect_uri=" + plain +
             "&server_state={server state}",
         "/2/token", "grant_type=refresh_token&" + credentials + "&refresh_token={refresh}"},
        {L"OneDrive",
         Https("/oauth20_authorize.srf?client_id=cid&scope=onedrive%2Ereadonly%20wl%2Eoffline_access"
               "&redirect_uri=" +
               plain + "&response_type=code&state={state}"),
         Https("/logout.srf"), "/oauth20_token.srf",
         "client_id=cid&redirect_uri=" + plain +
             "&client_secret=csecret&code={code}&grant_type=authorization_code",
         "/oauth20_token.srf",
         "client_id=cid&redirect_uri=" + plain +
             "&client_secret=csecret&refresh_token={refresh}&grant_type=refresh_token"},
        {L"Picasa",
         Https("/o/oauth2/auth?client_id=cid&redirect_uri=urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob%3Aauto"
               "&scope=https%3A%2F%2Fpicasaweb.google.com%2Fdata%2F%20https%3A%2F%2Fwww.googleapis.com%2Fauth"
               "%2Fplus.me%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.email"
               "&response_type=code&state={state}"),
         // The address to come back to, with ':', '/' and '.' escaped.
         Https("/Logout?continue=https%3a%2f%2f127%2e0%2e0%2e1%3a" + host.substr(host.find(':') + 1) +
               "%2fServiceLogin"),
         "/o/oauth2/token",
         "code={code}&" + credentials +
             "&redirect_uri=urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob%3Aauto"
             "&grant_type=authorization_code",
         "/oauth2/v3/token", credentials + "&refresh_token={refresh}&grant_type=refresh_token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.site));
        std::shared_ptr<IQXOAuth20Site> site;
        ASSERT_EQ(oauth20->FindSite(c.site, site), QXResult::Ok);
        // The state holds '+' and '/', so a site that puts it into the address without encoding is
        // noticed. The server state starts empty and is filled in by GetAuthorizeURL where a site
        // uses one.
        QXOAuth20SignIn signIn{L"st+1/", L""};
        std::wstring url;
        ASSERT_EQ(site->GetAuthorizeURL(signIn, url), QXResult::Ok);
        // Built only after GetAuthorizeURL, which may have written signIn.serverState; earlier it
        // would still be empty and the Mixi texts would not match.
        std::map<std::string, std::string> values{{"{state}", "st%2B1%2F"},
                                                  {"{server state}", ToUTF8(signIn.serverState)}};
        EXPECT_EQ(ToUTF8(url), Filled(c.authorise, values));
        // Emptied so that a site without a sign-out page must leave it empty, which is what
        // c.logout holds for it.
        url.clear();
        const QXResult logout = site->GetLogoutURL(url);
        EXPECT_EQ(logout, c.logout.empty() ? QXResult::NotImplemented : QXResult::Ok);
        EXPECT_EQ(ToUTF8(url), c.logout);

        std::wstring access, refresh;
        // Without a token path the exchange must be refused by the site itself, and there is no
        // refresh token to go on with, so the refresh checks are left out too.
        if (c.tokenPath.empty()) {
            EXPECT_EQ(ExchangeOAuth20AuthorizationCode(*site, L"c", signIn, access, refresh),
                      QXResult::NotImplemented);
            continue;
        }
        // Each site gets a code of its own, for example "code-Mixi", announced to the provider
        // before the exchange because a used code is refused.
        const std::string code = "code-" + ToUTF8(c.site);
        ASSERT_TRUE(provider.Control("/control?code=" + code));
        if (ExchangeOAuth20AuthorizationCode(*site, ToWide(code), signIn, access, refresh) != QXResult::Ok) {
            ADD_FAILURE() << "the code exchange failed";
            continue; // the other sites are still checked
        }
        EXPECT_FALSE(access.empty());
        // Must be read before the next request, as Last() gives only the newest entry. Server and
        // path are compared together, so the right path on another of the provider's servers still
        // fails.
        auto sent = Last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.server + " " + sent.path, "tls " + c.tokenPath);
        values["{code}"] = code;
        EXPECT_EQ(sent.body, Filled(c.tokenBody, values));

        // Starts as true so that the check for false below proves that the call wrote it.
        bool signInAgain = true;
        // The refresh may replace the token it is given, so it works on a copy. The expected body
        // needs the token that was sent, which stays in `refresh`.
        std::wstring refreshed = refresh;
        if (c.refreshPath.empty()) {
            EXPECT_EQ(oauth20->RefreshAccessToken(c.site, refreshed, access, signInAgain),
                      QXResult::NotImplemented);
            continue;
        }
        if (oauth20->RefreshAccessToken(c.site, refreshed, access, signInAgain) != QXResult::Ok) {
            ADD_FAILURE() << "the refresh failed";
            continue; // as above
        }
        EXPECT_FALSE(signInAgain);
        sent = Last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.server + " " + sent.path, "tls " + c.refreshPath);
        values["{refresh}"] = ToUTF8(refresh);
        EXPECT_EQ(sent.body, Filled(c.refreshBody, values));
    }
}

// What one OAuth 1.0a site is expected to send. The method also tells where the fields are looked
// for: in the body for POST, in the query for GET.
struct OAuth10Case {
    const wchar_t* site;
    std::string requestMethod;
    std::string requestPath;
    std::string authorise; // for the request token "rt@one"
    std::string accessMethod;
    std::string accessPath;
    std::string logout;
};

TEST_F(AddressesTest, EveryOAuth10SiteSpeaksItsOwnAddressesAndFields) {
    const OAuth10Case cases[] = {
        {L"500px", "GET", "/v1/oauth/request_token", Https("/v1/oauth/authorize?oauth_token=rt%40one"), "GET",
         "/v1/oauth/access_token", ""},
        {L"Tumblr", "POST", "/oauth/request_token", Https("/oauth/authorize?oauth_token=rt%40one"), "POST",
         "/oauth/access_token", Https("/logout")},
        {L"Flickr", "GET", "/services/oauth/request_token",
         Https("/services/oauth/authorize?oauth_token=rt%40one&perms=read"), "GET",
         "/services/oauth/access_token", Https("/logout.gne")},
    };
    // The fields that both token requests carry with the same values. Each expected set starts as
    // a copy of this one.
    const std::map<std::string, std::string> common{
        {"oauth_consumer_key", "ck"}, {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_version", "1.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.site));
        std::shared_ptr<IQXOAuth10Site> site;
        ASSERT_EQ(oauth10->FindSite(c.site, site), QXResult::Ok);
        std::wstring token, secret;
        // The empty function means that nothing can cut this request short.
        ASSERT_EQ(RequestOAuth10RequestToken(*site, {}, token, secret), QXResult::Ok);
        EXPECT_EQ(token, L"rt@one");
        auto sent = Last();
        EXPECT_EQ(sent.method + " " + sent.server + " " + sent.path,
                  c.requestMethod + " tls " + c.requestPath);
        // Whole maps are compared, so a missing field fails and so does an extra one. The callback
        // is expected in its encoded form because StableFields does not decode.
        auto fields = common;
        fields["oauth_callback"] = Enc(redirect);
        EXPECT_EQ(StableFields(c.requestMethod == "POST" ? sent.body : sent.query), fields);

        std::wstring url;
        ASSERT_EQ(site->GetAuthorizeURL(token, url), QXResult::Ok);
        EXPECT_EQ(ToUTF8(url), c.authorise);
        url.clear();
        EXPECT_EQ(site->GetLogoutURL(url), c.logout.empty() ? QXResult::NotImplemented : QXResult::Ok);
        EXPECT_EQ(ToUTF8(url), c.logout);

        std::wstring access, accessSecret;
        // Token and verifier are passed percent-encoded, as the callback address delivers them.
        // They must reach the provider encoded once: "ver%2F1" and not "ver%252F1".
        ASSERT_EQ(RequestOAuth10AccessToken(*site, L"rt%40one", L"ver%2F1", secret, access, accessSecret),
                  QXResult::Ok);
        EXPECT_EQ(access, L"at+1");
        EXPECT_EQ(accessSecret, L"ats-1");
        sent = Last();
        EXPECT_EQ(sent.method + " " + sent.server + " " + sent.path, c.accessMethod + " tls " + c.accessPath);
        // Starting again from the common fields drops oauth_callback, so an access-token request
        // that still sent it would fail.
        fields = common;
        fields["oauth_token"] = "rt%40one";
        fields["oauth_verifier"] = "ver%2F1";
        EXPECT_EQ(StableFields(c.accessMethod == "POST" ? sent.body : sent.query), fields);
    }
}

} // namespace
